#include "app/FirstPaint.h"

#include "app/MainFrame.h"
#include "foundation/LaunchClock.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

//! Sees every paint of the application and stops at the first one inside a frame that shows its
//! organisation's snapshot.
class FirstPaintWatch final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_seen || event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        for (auto *widget = static_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
            auto *frame = qobject_cast<MainFrame *>(widget);
            if (!frame)
                continue;
            if (frame->showsSnapshot()) {
                m_seen = true;
                // Noted once this paint has been drawn and flushed: the queued call comes after.
                QTimer::singleShot(0, this, [this, org = frame->org()] { report(org); });
            }
            break;
        }
        return false;
    }

private:
    void report(const QString &org)
    {
        const double elapsed = launchclock::millisecondsSinceLaunch().value_or(-1);
        std::fprintf(stderr, "first paint after %.2f ms: %s\n", elapsed, qPrintable(org));
        std::fflush(stderr);
        QCoreApplication::exit(0);
    }

    bool m_seen = false;
};

} // namespace

namespace firstpaint {

bool isAsked()
{
    return qEnvironmentVariable(variable) == QLatin1String("1");
}

void watchIfAsked()
{
    if (!isAsked() || !qApp)
        return;
    qApp->installEventFilter(new FirstPaintWatch(qApp));
}

} // namespace firstpaint
