/*
 * Keeps one window's place the same in three holders: the stored window values, the in-memory
 * navigation and the frame on screen. At start the place runs from the stored values into the
 * navigation, which the frame then reads by reference. A request changes the navigation first and
 * is then saved and rendered. A choice made in the frame runs the other way, back into the
 * navigation and the stored values. The frame exists only while the root view shows it, so code
 * here asks frame() each time and copes with null.
 */
#include "app/MainTab.h"

#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "app/PageTable.h"
#include "boards/BoardItems.h"
#include "harness/HarnessItems.h"
#include "shell/Pages.h"
#include "app/PageTitles.h"
#include "app/RootView.h"
#include "github/AuthStore.h"

#include <QShowEvent>
#include <QVBoxLayout>

MainTab::MainTab(AppContext &context, QWidget *parent)
    : MainTab(context, WindowState::newWindowId(context.preferences()), parent)
{
}

// The initialisers depend on member order: m_state is declared before m_navigation, which reads
// its organisation from it.
MainTab::MainTab(AppContext &context, const QString &windowId, QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_state(windowId, context.preferences())
    , m_navigation(m_state.get<QString>(selectedOrgKey))
{
    m_navigation.setSidebar(savedSelection(m_state));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The factory works on `made` and not on frame(), which goes through m_root and that is
    // assigned only once RootView's constructor has returned.
    m_root = new RootView(
        context.auth(),
        [this](QWidget *parentWidget) {
            auto *made = new MainFrame(m_context, m_navigation, parentWidget, m_state.windowId());
            made->setOpenElsewhere(openElsewhere());
            connect(made, &MainFrame::titleChanged, this, &MainTab::titleChanged);
            connect(made, &MainFrame::settingsWindowRequested, this, &MainTab::settingsWindowRequested);
            connect(made, &MainFrame::choicesChanged, this, &MainTab::frameChoicesChanged);
            // An organisation picked while the frame was made is the window's choice too.
            if (made->org() != m_navigation.org()) {
                // The signals are connected after MainFrame's constructor, so a choice made inside
                // it is not heard and has to be compared here. The sidebar is set last, so the
                // frame's selection stands whatever the change of organisation does to it.
                m_navigation.changeOrg(made->org());
                m_navigation.setSidebar(made->selection());
            }
            placeSaved();
            return made;
        },
        [&context] { context.resetOnSignOut(); }, {}, this);
    layout->addWidget(m_root);
}

SidebarItem MainTab::savedSelection(const WindowState &state)
{
    const PageId tab = pages::fromRawValue(state.get<QString>(selectedTabKey)).value_or(pageids::dashboard);
    if (tab == harnessitems::page)
        return harnessitems::item(
            harnessitems::fromRawValue(state.get<QString>(harnessKindKey)).value_or(HarnessKind::plans));
    if (tab == boarditems::page) {
        // A stored number of 0 falls through to the end and gives the page with no board chosen;
        // an id that does not parse is a null QUuid and does the same for views.
        if (const qint64 number = state.get<qint64>(selectedProjectKey, 0); number != 0)
            return boarditems::item(number);
    }
    if (tab == pageids::views) {
        if (const QUuid id(state.get<QString>(selectedFieldViewKey)); !id.isNull())
            return pageids::fieldViewItem(id);
    }
    return SidebarItem::forPage(tab);
}

void MainTab::saveSelection(WindowState &state, const SidebarItem &item)
{
    state.setValue(selectedTabKey, item.page.name());
    // The harness kind outlives a move to another tab; the board and the field view do not.
    if (item.is(harnessitems::kind))
        state.setValue(harnessKindKey, item.value);
    // Written for every item, so leaving a board overwrites its number. A kept harness kind does
    // no harm on other tabs, as savedSelection reads it on the harness tab only.
    state.setValue(selectedProjectKey, boarditems::number(item));
    state.setValue(selectedFieldViewKey, item.is(pageids::fieldViewKind) ? item.value : QString());
}

MainFrame *MainTab::frame() const
{
    return qobject_cast<MainFrame *>(m_root->mainContent());
}

QString MainTab::customTitle() const
{
    return m_state.get<QString>(customTitleKey);
}

QString MainTab::title() const
{
    if (const QString custom = customTitle(); !custom.isEmpty())
        return custom;
    return automaticTitle();
}

QString MainTab::automaticTitle() const
{
    if (const MainFrame *shown = frame()) {
        if (const QString automatic = shown->automaticTitle(); !automatic.isEmpty())
            return automatic;
    }
    return pagetitles::appName;
}

QString MainTab::subtitle() const
{
    const MainFrame *shown = frame();
    return shown ? shown->orgSubtitle() : QString();
}

void MainTab::setCustomTitle(const QString &title)
{
    const QString trimmed = pagetitles::tabName(title);
    // Compared after trimming: with "Work" stored, "  Work " writes nothing and emits nothing.
    if (trimmed == customTitle())
        return;
    if (trimmed.isEmpty())
        m_state.remove(customTitleKey);
    else
        m_state.setValue(customTitleKey, trimmed);
    Q_EMIT titleChanged();
}

void MainTab::receive(std::optional<NavigationRequest> request)
{
    if (!request)
        return;
    m_navigation.receive(std::move(request));
    placeChanged();
}

void MainTab::setOpenTarget(std::function<void(const navigation::OpenTarget &)> openTarget)
{
    m_openTarget = std::move(openTarget);
    // A frame made earlier holds the action of its own time and needs the new one; a frame made
    // later gets it from the factory.
    if (MainFrame *shown = frame())
        shown->setOpenElsewhere(openElsewhere());
}

std::optional<OpenElsewhereAction> MainTab::openElsewhere() const
{
    if (!m_openTarget)
        return std::nullopt;
    // The callbacks are copied out and may be called after the tab is gone, hence the QPointer.
    // `place` does not test it, so a caller must do so first, as both callbacks do. It reads the
    // place at the call, not when the action is made.
    QPointer<const MainTab> self = this;
    const auto place = [self] {
        const WindowNavigation &at = self->m_navigation;
        return navigation::WindowPlace{self->frame() ? self->frame()->org() : at.org(), at.sidebar(), at.path()};
    };
    OpenElsewhereAction action;
    // A pull request or issue of the snapshot opens in its own window, keyed by its reference.
    const navigation::ReferenceResolver resolve = [self](const DetailSelection &selection) -> std::optional<QString> {
        const MainFrame *shown = self ? self->frame() : nullptr;
        return shown ? shown->referenceKey(selection) : std::nullopt;
    };
    action.open = [self, place, resolve](const DetailSelection &destination, OpenPlacement placement) {
        if (!self)
            return;
        // A window of its own shows a reference: given the node id alone it had nothing to show.
        std::optional<DetailSelection> reference;
        if (placement == OpenPlacement::Window && self->frame())
            reference = self->frame()->referenceSelection(destination);
        // An item the frame finds no reference for goes out as it was given, as does any placement
        // other than Window.
        self->m_openTarget(navigation::openElsewhere(place(), reference.value_or(destination), placement, resolve));
    };
    action.openSidebar = [self, place](const SidebarItem &item, OpenPlacement placement) {
        if (self)
            self->m_openTarget(navigation::openSidebarElsewhere(place(), item, placement));
    };
    return action;
}

void MainTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // Qt sends a show event whenever the tab comes back into view; only the first one may take a
    // waiting request.
    m_shownOnce = true;
    receive(m_context.pendingNavigation().takeRequest());
}

void MainTab::placeChanged()
{
    // Saved even without a frame: one made later starts from the same navigation.
    placeSaved();
    if (MainFrame *shown = frame())
        shown->render();
}

void MainTab::placeSaved()
{
    if (m_navigation.org().isEmpty())
        m_state.remove(selectedOrgKey);
    else
        m_state.setValue(selectedOrgKey, m_navigation.org());
    saveSelection(m_state, m_navigation.sidebar());
}

void MainTab::frameChoicesChanged()
{
    MainFrame *shown = frame();
    if (!shown)
        return;
    bool requestApplies = false;
    if (shown->org() != m_navigation.org()) {
        // `kept` refers into the navigation, so it is compared before changeOrg can alter it. If a
        // request for "beta" is kept while the window is at "acme", the frame's switch to "beta"
        // makes it apply.
        const std::optional<NavigationRequest> &kept = m_navigation.keptRequest();
        requestApplies = kept && kept->org == shown->org();
        m_navigation.changeOrg(shown->org());
    }
    if (requestApplies) {
        // A request that waited for this organisation takes the window now.
        placeChanged();
        // Returns before the frame's selection is copied, which would overwrite the sidebar item
        // the request brought.
        return;
    }
    m_navigation.setSidebar(shown->selection());
    placeSaved();
}
