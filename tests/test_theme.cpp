// The window under a dark desktop theme: every text stays readable on its
// ground, measured on the window's pixels with the WCAG contrast ratio.
#include "windowfixture.h"

#include "platform/messagebox.h"

#include <QApplication>
#include <QFrame>
#include <QMessageBox>
#include <QPalette>
#include <QTimer>

#include <cmath>

namespace {

// WCAG 2 relative luminance and contrast ratio.
double luminance(QColor c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of a text: the pixels where `with` differs from `without`
// (the same place drawn without the text) are the text's; its colour is the
// one of them that stands out most from the ground it covers.
double textContrast(const QImage& with, const QImage& without, const QRect& area, int* textPixels)
{
    double best = 1.0;
    *textPixels = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor ink = with.pixelColor(x, y), ground = without.pixelColor(x, y);
            if (ink == ground)
                continue;
            ++*textPixels;
            best = std::max(best, contrast(ink, ground));
        }
    return best;
}

// A theme like a desktop's dark colour scheme: light text on dark grounds.
QPalette darkPalette()
{
    const QColor text(239, 240, 241), window(49, 54, 59), base(35, 38, 41);
    QPalette p(text, window, window.lighter(130), window.darker(150), window.darker(120), text,
               Qt::white, base, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::Highlight, QColor(61, 174, 233));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(110, 113, 115));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(110, 113, 115));
    return p;
}

struct DarkTheme : WindowTest {
    QPalette saved;
    void SetUp() override
    {
        saved = QApplication::palette();
        // As a desktop theme is: in place before the window is made.
        QApplication::setPalette(darkPalette());
        form = std::make_unique<TFormAppli>(platform);
        form->show();
    }
    void TearDown() override
    {
        form.reset();
        QApplication::setPalette(saved);
    }
};

// Each text that lies on a fixed ground, drawn with and without its text.
TEST_F(DarkTheme, TextsOnFixedGroundsKeepTheirContrast)
{
    struct Row {
        const char* what;
        QLabel* label;
        QRect area; // in the window
        std::function<void()> prepare;
    };
    const Row rows[] = {
        {"rules on pale yellow", form->LbInfo, {216, 46, 304, 352}, [] {}},
        {"credit digits on white", form->LblCred, {616, 32, 80, 53}, [this] { start(); }},
        {"CREDIT on the green table", form->LbCredit, {496, 38, 103, 45}, [this] { start(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        r.prepare();
        const QImage with = form->grab().toImage();
        const QString text = r.label->text();
        r.label->setText(QString());
        const QImage without = form->grab().toImage();
        r.label->setText(text);
        int pixels = 0;
        const double ratio = textContrast(with, without, r.area, &pixels);
        EXPECT_GT(pixels, 50) << "the text is drawn";
        EXPECT_GE(ratio, 4.5);
        std::printf("  dark theme, %s: %.1f:1\n", r.what, ratio);
    }
}

// The buttons follow the theme; their captions must still read on them.
TEST_F(DarkTheme, ButtonCaptionsReadOnTheirFaces)
{
    auto measure = [](QPushButton* b) {
        SCOPED_TRACE(b->text().toStdString());
        const QImage with = b->grab().toImage();
        const QString caption = b->text();
        b->setText(QString());
        const QImage without = b->grab().toImage();
        b->setText(caption);
        int pixels = 0;
        const double ratio = textContrast(with, without, with.rect(), &pixels);
        EXPECT_GT(pixels, 20);
        EXPECT_GE(ratio, 4.5);
        std::printf("  dark theme, %s: %.1f:1\n", qPrintable(caption), ratio);
    };
    measure(form->BtnOk);
    start();
    setCredit("0");
    form->BtnRejouer->show();
    measure(form->BtnRejouer);
    measure(form->BtnQuit);
}

// The win message, a real message box over the window.
TEST_F(DarkTheme, WinMessageReads)
{
    const QString text = payout::winMessage(QStringLiteral("15"));
    QImage with, without;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        with = box->grab().toImage();
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
            label->setText(QString());
            without = box->grab().toImage();
        }
        box->accept();
    });
    ShowMessage(form.get(), text);
    ASSERT_FALSE(with.isNull());
    ASSERT_FALSE(without.isNull());
    int pixels = 0;
    const double ratio = textContrast(with, without, with.rect(), &pixels);
    EXPECT_GT(pixels, 50);
    EXPECT_GE(ratio, 4.5);
    std::printf("  dark theme, win message: %.1f:1\n", ratio);
}

} // namespace
