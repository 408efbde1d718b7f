// End and Home pressed on the pages that scroll as a document (People, Repositories, Issue flow,
// Board Hygiene, a repository's page) in the page walk's window, as the walk presses them: the key
// to the page's viewport, then the window's paint. Scrolling the page moves what it holds; nothing
// outside the page may be laid out for it (a layout that reaches the window sets the geometry of
// the menu bar, the sidebar and every page held), nor painted but behind its scroll bars.
#include "SyncedApplication.h"
#include "WindowPages.h"
#include "app/MainFrame.h"
#include "app/OrgSidebar.h"
#include "app/PageStack.h"
#include "platform/WindowState.h"
#include "shell/Navigation.h"
#include "shell/SidebarRow.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>

namespace {

const QString endOrg = QStringLiteral("acme");

//! The widgets of one window that are laid out (a layout request handled), resized or painted,
//! and what each painted, in the window's points.
class WindowWork final : public QObject
{
public:
    explicit WindowWork(QWidget &window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~WindowWork() override { qApp->removeEventFilter(this); }

    void clear()
    {
        m_seen.clear();
        m_painted.clear();
    }
    bool idle() const { return m_seen.empty(); }

    //! The work of those outside `inside` (neither it nor what it holds), as "kind Class 'name'"
    //! lines; their paints only where they reach beyond `allowed` (window points).
    std::set<std::string> outside(const QWidget &inside, const QRegion &allowed) const
    {
        std::set<std::string> out;
        for (const auto &[widget, kinds] : m_seen) {
            if (!widget || widget == &inside || inside.isAncestorOf(widget))
                continue;
            const std::string name = std::string(" ") + widget->metaObject()->className() + " '"
                                     + widget->objectName().toStdString() + "'";
            for (const char *kind : kinds)
                out.insert(kind + name);
            if (const auto painted = m_painted.find(widget); painted != m_painted.end()) {
                const QRect beyond = (painted->second - allowed).boundingRect();
                if (!beyond.isEmpty())
                    out.insert("painted" + name + " " + std::to_string(beyond.width()) + "x"
                               + std::to_string(beyond.height()));
            }
        }
        return out;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != &m_window)
            return false;
        if (event->type() == QEvent::Paint)
            m_painted[widget] += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(&m_window, QPoint()));
        else if (event->type() == QEvent::LayoutRequest)
            m_seen[widget].insert("laid out");
        else if (event->type() == QEvent::Resize)
            m_seen[widget].insert("resized");
        else
            return false;
        m_seen[widget];
        return false;
    }

private:
    QWidget &m_window;
    std::map<QPointer<QWidget>, std::set<const char *>> m_seen;
    std::map<QPointer<QWidget>, QRegion> m_painted;
};

//! Runs the event loop until a while passes with nothing painted or laid out in the window.
void settle(WindowWork &work)
{
    int still = 0;
    for (int i = 0; i < 400 && still < 6; ++i) {
        work.clear();
        QTest::qWait(25);
        still = work.idle() ? still + 1 : 0;
    }
}

//! The page's own scroll area: the largest one shown that scrolls up and down.
QScrollArea *pageArea(QWidget &page)
{
    QScrollArea *found = nullptr;
    for (QScrollArea *area : page.findChildren<QScrollArea *>())
        if (area->isVisible() && area->verticalScrollBar()->maximum() > 0
            && (!found || area->height() * area->width() > found->height() * found->width()))
            found = area;
    return found;
}

//! `key` as the walk presses it: press and release posted to `target` and run as one turn with
//! the window's paint that follows.
void pressed(QWidget *target, int key)
{
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
}

} // namespace

TEST(EndKeyTurnTest, EndAndHomeOnAPageWorkOnThePageAlone)
{
    std::unique_ptr<Application> app;
    ASSERT_NO_FATAL_FAILURE(startSynced(app, endOrg));
    if (testing::Test::IsSkipped())
        return;
    WalkWindow window(app->context(), endOrg);
    MainFrame &frame = window.frame;
    ASSERT_NO_FATAL_FAILURE(showAsWalkWindow(frame, app->context(), endOrg));
    WindowWork work(frame);
    settle(work);

    std::set<QString> measured;
    for (const SidebarRow &row : pageRows(frame)) {
        frame.setSelection(*row.tag);
        (void)QTest::qWaitFor([&] { return pageArea(*frame.pageStack()) != nullptr; }, 1500);
        settle(work);
        const QString page = frame.pageText();
        QScrollArea *area = pageArea(*frame.pageStack());
        if (!area || measured.count(page))
            continue;
        for (const int key : {Qt::Key_End, Qt::Key_Home}) {
            settle(work);
            work.clear();
            const int before = area->verticalScrollBar()->value();
            pressed(area->viewport(), key);
            // A part the keys do not scroll (a page's list takes them from its own rows) is not
            // what this measures.
            if (area->verticalScrollBar()->value() == before)
                break;
            measured.insert(page);
            // The bars' thumbs moved: what shows behind the bars is drawn again there, and no more.
            QRegion strip;
            for (const QWidget *bar : {static_cast<QWidget *>(area->verticalScrollBar()),
                                       static_cast<QWidget *>(area->horizontalScrollBar())})
                if (bar->isVisible())
                    strip += QRect(bar->mapTo(&frame, QPoint()), bar->size());
            std::string others;
            for (const std::string &line : work.outside(*area, strip))
                others += "  " + line + "\n";
            EXPECT_TRUE(others.empty()) << page.toStdString() << (key == Qt::Key_End ? ", End" : ", Home")
                                        << " worked outside the page:\n"
                                        << others;
        }
    }
    // Among the demo world's pages, those that scroll as a document: the check must have reached them.
    for (const char *page : {"acme › Page Issue flow", "acme › Repository ", "acme › People Standup"})
        EXPECT_TRUE(std::any_of(measured.cbegin(), measured.cend(),
                                [&](const QString &shown) { return shown.startsWith(QString::fromUtf8(page)); }))
            << page << " was not scrolled by End";
}
