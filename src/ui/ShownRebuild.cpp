#include "ui/ShownRebuild.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

ShownRebuild::ShownRebuild(QWidget *page, std::function<void()> rebuild, WhileShown whileShown)
    : QObject(page)
    , m_page(page)
    , m_rebuild(std::move(rebuild))
    , m_whileShown(whileShown)
{
    page->installEventFilter(this);
}

void ShownRebuild::request()
{
    m_stale = true;
    if (!m_page)
        return;
    if (!m_shown) {
        run();
        return;
    }
    if (m_queued || !m_page->isVisible())
        return;
    if (m_whileShown == WhileShown::atOnce) {
        run();
        return;
    }
    m_queued = true;
    QTimer::singleShot(0, this, [this] {
        m_queued = false;
        run();
    });
}

bool ShownRebuild::eventFilter(QObject *watched, QEvent *event)
{
    // The page's own show comes before it paints: it is rebuilt in the same turn, so its first
    // frame shows the new state, never the stale one.
    if (watched == m_page && event->type() == QEvent::Show) {
        m_shown = true;
        if (m_stale)
            run();
    }
    return false;
}

void ShownRebuild::run()
{
    if (!m_stale || !m_page)
        return;
    // Hidden since it was asked: the show rebuilds it.
    if (m_shown && !m_page->isVisible())
        return;
    m_stale = false;
    ++m_rebuilds;
    m_rebuild();
}
