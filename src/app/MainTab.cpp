#include "app/MainTab.h"

#include "app/AppStores.h"
#include "app/MainFrame.h"
#include "app/RootView.h"
#include "github/AuthStore.h"

#include <QShowEvent>
#include <QVBoxLayout>

MainTab::MainTab(AppStores &stores, QWidget *parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_state(WindowState::newWindowId())
    , m_navigation(m_state.get<QString>(selectedOrgKey))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new RootView(
        *stores.auth(),
        [this](QWidget *parentWidget) {
            auto *made = new MainFrame(m_stores, m_navigation, parentWidget);
            made->setOpenElsewhere(openElsewhere());
            connect(made, &MainFrame::titleChanged, this, &MainTab::titleChanged);
            connect(made, &MainFrame::settingsWindowRequested, this, &MainTab::settingsWindowRequested);
            return made;
        },
        [&stores] { stores.resetOnSignOut(); }, {}, this);
    layout->addWidget(m_root);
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
    if (const MainFrame *shown = frame()) {
        if (const QString automatic = shown->automaticTitle(); !automatic.isEmpty())
            return automatic;
    }
    return QStringLiteral("Dovrin");
}

void MainTab::setCustomTitle(const QString &title)
{
    const QString trimmed = title.trimmed();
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
    if (MainFrame *shown = frame())
        shown->setOpenElsewhere(openElsewhere());
}

std::optional<OpenElsewhereAction> MainTab::openElsewhere() const
{
    if (!m_openTarget)
        return std::nullopt;
    QPointer<const MainTab> self = this;
    const auto place = [self] {
        const WindowNavigation &at = self->m_navigation;
        return navigation::WindowPlace{self->frame() ? self->frame()->org() : at.org(), at.sidebar(), at.path()};
    };
    OpenElsewhereAction action;
    action.open = [self, place](const DetailSelection &destination, OpenPlacement placement) {
        if (self)
            self->m_openTarget(navigation::openElsewhere(place(), destination, placement));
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
    m_shownOnce = true;
    receive(navigation::takePendingRequest());
}

void MainTab::placeChanged()
{
    m_state.setValue(selectedOrgKey, m_navigation.org());
    if (MainFrame *shown = frame())
        shown->render();
}
