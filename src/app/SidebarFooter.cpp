/*
 * Lays out a row with the organisation switcher, the settings gear and the account button, and
 * keeps them in step with the stores and the window. The chosen organisation and the sidebar
 * selection are held here: a click in the footer updates them, redraws and then emits a signal,
 * while the setters only update and redraw. `render()` draws what depends on these two values and
 * `renderAccount()` what depends on the signed-in viewer; each also runs when its store reports a
 * change.
 */
#include "app/SidebarFooter.h"

#include "app/OpenElsewhereItems.h"
#include "app/PageTable.h"
#include "app/OrgSwitcher.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/Kit.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace {

constexpr int kButtonSize = 26;
constexpr int kGearSize = 15;
constexpr int kInset = 10;

} // namespace

SidebarFooter::SidebarFooter(OrgStore &orgs, OrgConfigStore &configs, AuthStore &auth, AvatarCache &avatars,
                             QWidget *parent)
    : QWidget(parent), m_orgs(orgs), m_configs(configs), m_auth(auth)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(kInset, 0, kInset,
                            kInset);
    row->setSpacing(theme::spacing::standard);

    m_switcher = new OrgSwitcher(orgs, configs, avatars, this);
    // The state is stored and drawn before the signal goes out, so a listener that calls
    // `setSelectedOrg` with the same login returns early there.
    connect(m_switcher, &OrgSwitcher::orgChosen, this, [this](const QString &login) {
        m_selectedOrg = login;
        render();
        Q_EMIT selectedOrgChanged(login);
    });
    row->addWidget(m_switcher, 1);

    m_settings = new QToolButton(this);
    m_settings->setAutoRaise(true);
    m_settings->setFixedSize(kButtonSize, kButtonSize);
    m_settings->setIconSize(QSize(kGearSize, kGearSize));
    m_settings->setContextMenuPolicy(Qt::CustomContextMenu);
    // The gear selects the settings page in this window, whereas "Settings" in the account menu
    // emits `settingsWindowRequested`. A click while the page is already selected emits the signal
    // again.
    connect(m_settings, &QToolButton::clicked, this, [this] {
        const SidebarItem settings = SidebarItem::forPage(pageids::settings);
        m_selection = settings;
        render();
        Q_EMIT selectionChanged(settings);
    });
    connect(m_settings, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = settingsContextMenu();
        // An empty menu is deleted here because it is never shown and so would never close.
        if (menu->actions().isEmpty()) {
            delete menu;
            return;
        }
        // `popup` returns at once, so the menu has to outlive this handler; it deletes itself on
        // closing rather than piling up as a child of the footer with each right-click.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_settings->mapToGlobal(at));
    });
    row->addWidget(m_settings);

    m_account = new QToolButton(this);
    m_account->setAutoRaise(true);
    m_account->setPopupMode(QToolButton::InstantPopup);
    m_account->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_account->setFixedSize(kButtonSize, kButtonSize);
    auto *accountLayout = new QHBoxLayout(m_account);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    m_accountAvatar = new Avatar(std::nullopt, kButtonSize, avatars, m_account);
    // The avatar covers the whole button, so it must let mouse events through for the button to
    // open its menu.
    m_accountAvatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    accountLayout->addWidget(m_accountAvatar);
    m_accountMenu = new QMenu(m_account);
    // The disabled first entry serves as a heading; `renderAccount()` fills in its text.
    m_userLine = m_accountMenu->addAction(QString());
    m_userLine->setEnabled(false);
    m_accountMenu->addSeparator();
    connect(m_accountMenu->addAction(QStringLiteral("Settings")), &QAction::triggered, this,
            &SidebarFooter::settingsWindowRequested);
    connect(m_accountMenu->addAction(QStringLiteral("Sign Out")), &QAction::triggered, this,
            [this] { async::detach(signOut(), lcApp(), QStringLiteral("signing out")); });
    m_account->setMenu(m_accountMenu);
    row->addWidget(m_account);

    connect(&m_orgs, &OrgStore::orgsChanged, this, &SidebarFooter::render);
    connect(&m_auth, &AuthStore::viewerChanged, this, &SidebarFooter::renderAccount);
    // Neither store signal is awaited for the first state: both halves are drawn once from what
    // the stores hold now.
    render();
    renderAccount();
}

SidebarFooter::~SidebarFooter() = default;

// Called from outside to follow the window. It emits nothing, so it cannot start a loop with
// `selectedOrgChanged`.
void SidebarFooter::setSelectedOrg(const QString &login)
{
    if (login == m_selectedOrg)
        return;
    m_selectedOrg = login;
    render();
}

void SidebarFooter::setSelection(const std::optional<SidebarItem> &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    render();
}

// False while nothing is selected; only the gear's tint depends on it.
bool SidebarFooter::isSettingsShowing() const
{
    return m_selection && *m_selection == SidebarItem::forPage(pageids::settings);
}

// Falls back to the login when the viewer has no name, and is empty when there is no viewer.
QString SidebarFooter::userShownName() const
{
    const std::optional<Viewer> &viewer = m_auth.viewer();
    if (!viewer)
        return {};
    return viewer->name ? *viewer->name : viewer->login;
}

// Builds a new menu on each call, and the caller must dispose of it; the footer is its parent and
// would otherwise keep it until its own end.
QMenu *SidebarFooter::settingsContextMenu()
{
    auto *menu = new QMenu(this);
    openelsewhere::addItems(*menu, m_openElsewhere, SidebarItem::forPage(pageids::settings));
    return menu;
}

void SidebarFooter::render()
{
    // The login goes to the switcher first, because the organisation read back from it on the next
    // line decides whether the gear shows and what its tooltip says.
    m_switcher->setSelectedOrg(m_selectedOrg);
    const std::optional<Organisation> current = m_switcher->currentOrganisation();
    m_settings->setVisible(current.has_value());
    if (current)
        m_settings->setToolTip(kit::outsideName(current->displayName()) + QStringLiteral(" settings"));
    const QColor tint = theme::color(isSettingsShowing() ? ThemeColor::Accent : ThemeColor::TextSecondary);
    // Drawn ahead on a worker; the button paints it.
    Symbols::prepare(u"gearshape", tint, m_settings->iconSize(), m_settings->devicePixelRatioF());
    // The icon is set anew on each render because the tint is part of it and changes with the
    // selection.
    m_settings->setIcon(Symbols::icon(u"gearshape", tint));
}

void SidebarFooter::renderAccount()
{
    const std::optional<Viewer> &viewer = m_auth.viewer();
    // Without a viewer the button is hidden and its old contents stay unseen until the next viewer
    // replaces them.
    m_account->setVisible(viewer.has_value());
    if (!viewer)
        return;
    m_account->setToolTip(kit::outsideName(viewer->login));
    m_accountAvatar->setUrl(viewer->avatarUrl);
    m_userLine->setText(kit::buttonText(kit::outsideName(userShownName())));
}

QCoro::Task<> SidebarFooter::signOut()
{
    // Nothing here depends on the footer still being there; the store is asked about after the
    // await, as it may have gone meanwhile.
    OrgStore &orgs = m_orgs;
    // The reference and the guard are locals of the coroutine, made before the await, so the code
    // after it reads no member of the footer. The cache is emptied only once the sign-out has
    // finished.
    const async::Guard storeAlive(&orgs);
    QCoro::Task<> signingOut = m_auth.signOut();
    co_await std::move(signingOut);
    if (storeAlive)
        orgs.clearCache();
}
