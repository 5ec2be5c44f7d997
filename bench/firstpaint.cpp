// Linked into a measuring build of a program (the game's own entry, or the
// bare window it is compared with) to end it right after its window's first
// paint, so that one run of the program times its start-up to a shown window.
// The program's own code stays as it is: the hook comes in through Qt's
// start-up functions, which run as the application object is made.
//
// Environment, both optional:
//   KOLBRIX_BENCH_RUN_MS=N   end N ms after the first paint instead, to see
//                            what the program holds once it has settled
//   KOLBRIX_BENCH_SMAPS=F    copy /proc/self/smaps to file F before ending,
//                            to see where the memory went
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

void dumpMemoryMap()
{
    const QString target = qEnvironmentVariable("KOLBRIX_BENCH_SMAPS");
    if (target.isEmpty())
        return;
    // Read whole: a /proc file reports size 0, so QFile::copy would copy nothing.
    QFile in(QStringLiteral("/proc/self/smaps"));
    QFile out(target);
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
        out.write(in.readAll());
}

class QuitAfterFirstPaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->isWindow()) {
            seen_ = true;
            // Queued behind the paint (or later, when asked): the children
            // paint and the frame is flushed to the window system first.
            const int runMs = qEnvironmentVariableIntValue("KOLBRIX_BENCH_RUN_MS");
            QTimer::singleShot(runMs, qApp, [] {
                // A round trip: the X server has taken the frame in.
                QGuiApplication::sync();
                dumpMemoryMap();
                // Straight out: tearing down is no part of start-up, and
                // Qt would first load the font configuration it never used
                // in a window without text.
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

void installQuitAfterFirstPaint()
{
    qApp->installEventFilter(new QuitAfterFirstPaint(qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installQuitAfterFirstPaint)
