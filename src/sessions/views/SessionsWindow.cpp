/*
 * Shows the store's open sessions in one window: a tab bar, a strip of banners, and a content area
 * that holds the overview, a placeholder, or one or two session panes. What is open is decided by
 * the store alone. The shortcuts change the store, its signals call refresh(), and refresh()
 * builds new panes only when the wanted ones differ from those it last built. A failed save has
 * its own signal and its own banner. The window also reports to the store whether it is the active
 * one, so the store has to outlive it.
 */
#include "sessions/views/SessionsWindow.h"

#include "platform/Symbols.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionKeys.h"
#include "sessions/views/SessionOverview.h"
#include "sessions/views/SessionTab.h"
#include "sessions/views/SessionTabBar.h"
#include "ui/Banner.h"
#include "ui/Kit.h"
#include "ui/ScreenFit.h"
#include "ui/SettingsForm.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace sessionviews;

namespace {

QWidget *contentUnavailable(const QString &symbol, const QString &title, const QString &description, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(theme::spacing::standard);
    auto *icon = new QLabel(page);
    icon->setPixmap(Symbols::pixmap(symbol, theme::color(ThemeColor::TextSecondary), QSize(40, 40),
                                    page->devicePixelRatioF()));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *heading = kit::label(title, TextStyle::Title2, ThemeColor::TextPrimary, page);
    heading->setObjectName(QStringLiteral("placeholderTitle"));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    QLabel *text = kit::label(description, TextStyle::Body, ThemeColor::TextSecondary, page)->wrapping();
    text->setObjectName(QStringLiteral("placeholderDescription"));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    return page;
}

} // namespace

SessionsWindow::SessionsWindow(const SessionsEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("sessionsWindow"));
    setMinimumSize(900, 480);
    // A laptop's screen can be shorter than the window's usual height: it then takes the screen.
    screenfit::fitWindow(this, QSize(1280, 820));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_tabBar = new SessionTabBar(m_environment, this);
    column->addWidget(m_tabBar);
    column->addWidget(kit::divider(Qt::Horizontal, this));
    // Parent of the banners and owner of their layout. refreshNotSaved() reaches it again through
    // the layout's parentWidget(), to add banners and to hide the whole strip.
    auto *banners = new QWidget(this);
    m_banners = new QVBoxLayout(banners);
    m_banners->setContentsMargins(theme::spacing::large, theme::spacing::standard, theme::spacing::large,
                                  theme::spacing::standard);
    column->addWidget(banners);
    // Sessions of the list that couldn't be read are left out of every list here: say so where the
    // sessions are, for as long as the window is open.
    if (const std::optional<QString> problem = m_environment.store.loadProblem()) {
        // Made once and not taken away by refreshNotSaved(), so while there is such a problem the
        // strip holds at least one banner and stays visible.
        m_loadProblem = new Banner(*problem, QStringLiteral("exclamationmark.triangle.fill"),
                                   theme::color(ThemeColor::Orange), {}, banners);
        m_loadProblem->setObjectName(QStringLiteral("loadProblem"));
        m_loadProblem->setToolTip(*problem);
        m_banners->addWidget(m_loadProblem);
    }
    auto *content = new QWidget(this);
    m_content = new QStackedLayout(content);
    column->addWidget(content, 1);

    m_overview = new SessionOverview(m_environment, content);
    m_placeholder = contentUnavailable(
        QStringLiteral("terminal"), QStringLiteral("No sessions open"),
        QStringLiteral("Work on This on an issue opens its session here, or + opens one already started."), content);
    m_placeholder->setObjectName(QStringLiteral("noSessions"));
    // Two sessions side by side with their panels need more width than a laptop's screen: each
    // keeps its own minimum and the area scrolls, rather than one column being drawn over another.
    m_sessionScroll = new QScrollArea(content);
    m_sessionScroll->setObjectName(QStringLiteral("sessionScroll"));
    m_sessionScroll->setFrameShape(QFrame::NoFrame);
    // Lets the area grow with the window. Scroll bars appear only once the viewport is smaller
    // than the minimum size of the panes.
    m_sessionScroll->setWidgetResizable(true);
    // Stays for the life of the window; refresh() swaps only the holder inside its layout, so the
    // scroll area and the stack need no change.
    m_sessionArea = new QWidget(m_sessionScroll);
    auto *area = new QHBoxLayout(m_sessionArea);
    area->setContentsMargins(0, 0, 0, 0);
    m_sessionScroll->setWidget(m_sessionArea);
    m_content->addWidget(m_overview);
    m_content->addWidget(m_placeholder);
    m_content->addWidget(m_sessionScroll);

    // The commands have no control of their own, only their shortcuts.
    const auto command = [this](const QList<QKeySequence> &keys, void (SessionsWindow::*act)()) {
        // Works wherever the focus is inside this window. The shortcut is returned so that a
        // caller can adjust it, as the closing command does with its repeat.
        auto *shortcut = new QShortcut(this);
        shortcut->setKeys(keys);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, act);
        return shortcut;
    };
    // A held key repeats into whatever window takes the focus next: closing acts on a press only.
    command(sessionkeys::closeTab(), &SessionsWindow::closeTab)->setAutoRepeat(false);
    command(sessionkeys::nextTab(), &SessionsWindow::nextTab);
    command(sessionkeys::previousTab(), &SessionsWindow::previousTab);
    command({sessionkeys::nextWaitingSession()}, &SessionsWindow::nextWaitingSession);

    SessionStore &store = m_environment.store;
    // One action of the user may raise several of these signals. That costs little, as refresh()
    // stops early when the wanted panes are already there.
    for (const auto signal : {&SessionStore::sessionsChanged, &SessionStore::selectedTabChanged,
                              &SessionStore::showingOverviewChanged, &SessionStore::besideTabChanged})
        connect(&store, signal, this, &SessionsWindow::refresh);
    connect(&store, &SessionStore::saveErrorChanged, this, &SessionsWindow::refreshNotSaved);
    // Signals tell only of later changes, so the present state is fetched once by hand. This has
    // to stay at the end: refresh() uses the overview, the placeholder and the session area, which
    // exist only by now.
    refresh();
    refreshNotSaved();
}

void SessionsWindow::refreshNotSaved()
{
    // Sessions started while the disk refuses the list are gone at the next start unless it is
    // written: said where the sessions are, with the way to write it again.
    const std::optional<QString> unsaved = m_environment.store.saveError();
    // The banner is dropped when the error is gone or its text has changed, and kept when the same
    // error comes again. With "Not saved. disk full" showing, the error "disk full" changes
    // nothing, while "read-only" removes the banner and the next step makes a new one.
    if (m_notSaved && (!unsaved || m_notSaved->message() != QStringLiteral("Not saved. ") + *unsaved)) {
        // Taken out of the layout at once, because deleteLater() keeps the object until control is
        // back in the event loop and the count below would still include it. It can't be deleted
        // directly: its own button calls retrySave(), which can lead back here while the banner is
        // still handling the click.
        m_banners->removeWidget(m_notSaved);
        m_notSaved->hide();
        m_notSaved->deleteLater();
        m_notSaved = nullptr;
    }
    if (unsaved && !m_notSaved) {
        m_notSaved = new Banner(QStringLiteral("Not saved. ") + *unsaved, QStringLiteral("exclamationmark.octagon.fill"),
                                theme::color(ThemeColor::Red), [this] { m_environment.store.retrySave(); },
                                m_banners->parentWidget());
        m_notSaved->setObjectName(QStringLiteral("sessionsNotSaved"));
        m_notSaved->setToolTip(*unsaved);
        m_banners->insertWidget(0, m_notSaved);
    }
    // An empty strip would still take up the height of its margins, so it is hidden when it holds
    // no banner.
    m_banners->parentWidget()->setVisible(m_banners->count() > 0);
}

SessionsWindow::~SessionsWindow()
{
    // By the time QWidget's destructor hides the window, this class's hideEvent() can no longer be
    // reached, so the store is told here.
    m_environment.store.setWindowIsKey(false);
}

void SessionsWindow::refresh()
{
    const SessionStore &store = m_environment.store;
    // Either pointer can be null, for want of a tab or because the store has no session of that
    // id. A selected tab without a session ends in the placeholder.
    const CodeSession *current = store.selectedTab() ? store.session(*store.selectedTab()) : nullptr;
    const CodeSession *beside = store.besideTab() ? store.session(*store.besideTab()) : nullptr;

    m_titles = windowTitles(store.showingOverview(), current);
    setWindowTitle(m_titles.subtitle.isEmpty() ? m_titles.title
                                               : m_titles.title + QStringLiteral(" — ") + m_titles.subtitle);

    // The sessions to show from left to right, each with whether its pane is compact. With A
    // selected and B beside it this is {(A, true), (B, true)}; once B is gone it is {(A, false)},
    // which differs, so A gets a new pane too. It stays empty for the overview and the
    // placeholder, and a session set beside itself counts as one.
    QList<std::pair<QUuid, bool>> wanted;
    if (store.showingOverview()) {
        m_showing = QStringLiteral("overview");
        m_content->setCurrentWidget(m_overview);
    } else if (!current) {
        m_showing = QStringLiteral("placeholder");
        m_content->setCurrentWidget(m_placeholder);
    } else if (beside && beside->id != current->id) {
        m_showing = QStringLiteral("two");
        wanted = {{current->id, true}, {beside->id, true}};
    } else {
        m_showing = QStringLiteral("one");
        wanted = {{current->id, false}};
    }
    // m_shown and the panes are kept while the overview or the placeholder is up. Going from A to
    // the overview and back finds the same list, so A's pane returns as it was instead of being
    // built again.
    if (wanted.isEmpty() || wanted == m_shown) {
        if (!wanted.isEmpty())
            m_content->setCurrentWidget(m_sessionScroll);
        return;
    }
    // Another session in a place gets a fresh pane; the old ones go once their events are over.
    if (m_holder) {
        // The old holder stays in the area's layout until it is really deleted. Hidden, it takes
        // no room next to the new one.
        m_holder->hide();
        m_holder->deleteLater();
    }
    // The entries point to the old holder or its children, which are about to be deleted.
    m_panes.clear();
    m_shown = wanted;
    if (wanted.size() == 2) {
        auto *split = new QSplitter(Qt::Horizontal, m_sessionArea);
        split->setChildrenCollapsible(false);
        for (const auto &[id, compact] : wanted) {
            // The id comes from a session found above in this same call, which is why the lookup
            // is used without a null check.
            QWidget *pane = makePane(*store.session(id), compact);
            split->addWidget(pane);
            m_panes.append(pane);
        }
        m_holder = split;
    } else {
        m_holder = makePane(*current, false);
        m_holder->setParent(m_sessionArea);
        m_panes.append(m_holder);
    }
    m_sessionArea->layout()->addWidget(m_holder);
    m_content->setCurrentWidget(m_sessionScroll);
}

// The pane is returned without a parent, so the caller has to put it into a widget that will own
// it; the splitter or the session area does that. `compact` matters to a session's tab only, not
// to a review's page.
QWidget *SessionsWindow::makePane(const CodeSession &session, bool compact)
{
    if (session.isReview()) {
        if (m_environment.reviewPage)
            return m_environment.reviewPage(m_environment, session, nullptr);
        QWidget *pane = settingsform::notAvailableYet(QStringLiteral("The review of this pull request is"));
        pane->setObjectName(QStringLiteral("reviewPane"));
        return pane;
    }
    return new SessionTab(m_environment, session, compact);
}

void SessionsWindow::closeTab()
{
    SessionStore &store = m_environment.store;
    if (const std::optional<QUuid> selected = store.selectedTab())
        store.closeTab(*selected);
    // Also true when no tab was open to begin with, so the same key then closes the window.
    if (store.tabs().isEmpty())
        close();
}

void SessionsWindow::nextTab()
{
    m_environment.store.selectAdjacentTab(1);
}

void SessionsWindow::previousTab()
{
    m_environment.store.selectAdjacentTab(-1);
}

// Does nothing when no session is waiting.
void SessionsWindow::nextWaitingSession()
{
    if (const std::optional<QUuid> waiting = longestWaiting(m_environment.store))
        m_environment.store.openTab(*waiting);
}

void SessionsWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event comes both when the window becomes active and when it stops being so, hence the
    // question which of the two it was.
    if (event->type() == QEvent::ActivationChange)
        m_environment.store.setWindowIsKey(isActiveWindow());
}

void SessionsWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // hideEvent() has set this to false. A window shown again need not get a change of activation
    // afterwards, so the value is put right here.
    m_environment.store.setWindowIsKey(isActiveWindow());
}

void SessionsWindow::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Set to false outright, as isActiveWindow() may still say true while the window is being
    // hidden.
    m_environment.store.setWindowIsKey(false);
}
