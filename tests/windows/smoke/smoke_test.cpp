// What the game asks of the Windows Qt: widgets, fonts, PNG and JPEG, the
// thread pool, temporary files (QRandomGenerator), all on the offscreen
// platform under Wine.
#include <QApplication>
#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <random>

// QtTest runs each private slot as one test, under the QApplication that QTEST_MAIN makes; a slot
// whose name ends in _data gives the rows for the slot of the same name.
class Smoke : public QObject {
    Q_OBJECT
private slots:
    void platformIsOffscreen()
    {
        // The later tests grab widgets into images, which the offscreen platform does without any
        // display.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    }

    void fontsDrawText()
    {
        QVERIFY2(!QFontDatabase::families().isEmpty(), "no font family found");
        QLabel label(QStringLiteral("Crédits : 10"));
        QFont font = label.font();
        font.setPointSize(24);
        label.setFont(font);
        label.setStyleSheet(QStringLiteral("background: white; color: black;"));
        label.resize(300, 80);
        // A width over 50 pixels for twelve characters at 24 points shows that the fonts measure
        // glyphs rather than giving them no width.
        QVERIFY(QFontMetrics(font).horizontalAdvance(label.text()) > 50);
        const QImage shot = label.grab().toImage();
        int dark = 0;
        // On a white background with black text, only glyph ink falls below gray 128, so more than
        // 100 such pixels shows that text was drawn.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 128;
        QVERIFY2(dark > 100, qPrintable(QStringLiteral("%1 dark pixels").arg(dark)));
    }

    void imageFormats_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("png") << QByteArray("png");
        QTest::newRow("jpeg") << QByteArray("jpeg");
    }
    void imageFormats()
    {
        QFETCH(QByteArray, format);
        QVERIFY(QImageWriter::supportedImageFormats().contains(format));
        QImage image(32, 16, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 30));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // Writing and then reading back through an in-memory buffer tests both the writer and the
        // reader for the format.
        QVERIFY(image.save(&buffer, format.constData()));
        QImage back;
        QVERIFY(back.loadFromData(buffer.data(), format.constData()));
        QCOMPARE(back.size(), image.size());
        // JPEG is lossy, so the red channel is checked to within 8 of 200 rather than exactly.
        QVERIFY(qAbs(qRed(back.pixel(5, 5)) - 200) < 8);
    }

    // The program's own std::mt19937 beside Qt's copy in QRandomGenerator,
    // which QTemporaryDir's names come from: where a build of Qt with GCC's
    // interprocedural register allocation crashed.
    void randomAndTemporaryDir()
    {
        std::mt19937 engine(42);
        QCOMPARE(engine(), 1608637542u);
        QTemporaryDir dir;
        QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
        QVERIFY(QRandomGenerator::global()->bounded(10) < 10);
    }

    void concurrentMap()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(4);
        const QList<int> in{1, 2, 3, 4, 5, 6, 7, 8};
        // blockingMapped keeps the input order, so the squares can be compared element by element.
        const QList<int> out = QtConcurrent::blockingMapped(in, [](int v) { return v * v; });
        QCOMPARE(out, (QList<int>{1, 4, 9, 16, 25, 36, 49, 64}));
    }
};

QTEST_MAIN(Smoke)
#include "smoke_test.moc"
