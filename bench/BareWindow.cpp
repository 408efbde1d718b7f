// The floor of the start-up benchmark: a bare Qt window of the main window's size with one line of
// text. It notes on standard error how long after launch it first painted, as Dovrin does under
// DOVRIN_EXIT_AFTER_FIRST_PAINT, and quits.
#include "foundation/LaunchClock.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

namespace {

class PaintWatch final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, this, [] {
                std::fprintf(stderr, "first paint after %.2f ms: bare window\n",
                             launchclock::millisecondsSinceLaunch().value_or(-1));
                std::fflush(stderr);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char **argv)
{
    launchclock::mark("main entered");
    QApplication app(argc, argv);
    launchclock::mark("application object made");
    QMainWindow window;
    window.resize(1280, 800);
    auto *label = new QLabel(QStringLiteral("acme"), &window);
    label->installEventFilter(new PaintWatch(label));
    window.setCentralWidget(label);
    window.show();
    launchclock::mark("first window shown");
    return app.exec();
}
