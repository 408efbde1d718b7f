/*
 * Draws a button showing the window's organisation and its focused project, and opens a menu to
 * change either. What it shows is read afresh from the two stores whenever they signal or the
 * selection changes: `render()` updates the labels at once but merely marks the menu stale.
 * `menu()` rebuilds a stale menu when it is next opened or read, and is the path to take before
 * relying on the menu's contents. Choices in the menu go back to the stores, or for another
 * organisation out through `orgChosen`.
 */
#include "app/OrgSwitcher.h"

#include "app/SidebarRows.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Logging.h"
#include "github/GitHubHosts.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/OpenUrl.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/Avatar.h"
#include "ui/Kit.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

// Side of the picture box in pixels; it also sets the least height in `sizeHint()`.
constexpr int kIconSize = 20;
constexpr qreal kCornerRadius = 8;

//! The building that stands in for an organisation's picture while none is chosen. A window opens
//! with its organisation chosen, so the symbol is drawn the first time it shows, not when made.
class StandInSymbol final : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    // The null check makes the pixmap once, and later shows reuse it. It is set before the base
    // class handles the event, so the first paint already has it.
    void showEvent(QShowEvent *event) override
    {
        if (pixmap().isNull())
            setPixmap(Symbols::icon(u"building.2", theme::color(ThemeColor::TextSecondary)).pixmap(kIconSize, kIconSize));
        QLabel::showEvent(event);
    }
};

} // namespace

// Both stores are kept by reference and must outlive the switcher; the avatar cache is only handed
// on to the picture.
OrgSwitcher::OrgSwitcher(OrgStore &orgs, OrgConfigStore &configs, AvatarCache &avatars, QWidget *parent)
    : QWidget(parent), m_orgs(orgs), m_configs(configs)
{
    // Focus by Tab as well as by click, without which `keyPressEvent()` would never open the menu
    // for someone using the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Switch organisation"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(theme::spacing::standard, theme::spacing::compact, theme::spacing::standard,
                            theme::spacing::compact);
    row->setSpacing(theme::spacing::standard);

    // Picture and symbol share one box of fixed size. `render()` shows exactly one of them, so the
    // text beside it does not shift when an organisation is chosen.
    m_icon = new QWidget(this);
    m_icon->setFixedSize(kIconSize, kIconSize);
    auto *iconLayout = new QHBoxLayout(m_icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    m_avatar = new Avatar(std::nullopt, kIconSize, avatars, m_icon);
    m_symbol = new StandInSymbol(m_icon);
    m_symbol->setObjectName(QStringLiteral("orgSymbol"));
    m_symbol->setAlignment(Qt::AlignCenter);
    iconLayout->addWidget(m_avatar);
    iconLayout->addWidget(m_symbol);
    row->addWidget(m_icon);

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    // Names come from GitHub: cut to the room there is, so a long one never widens the sidebar.
    m_title = kit::label(QString(), TextStyle::Body, ThemeColor::TextPrimary, this);
    // So is the focused project's name, which the user typed and may have made long.
    m_focus = kit::label(QString(), TextStyle::Caption, ThemeColor::Accent, this);
    m_focus->setObjectName(QStringLiteral("focusLine"));
    lines->addWidget(m_title);
    lines->addWidget(m_focus);
    // The stretch gives the names all spare width and keeps the chevron at the right edge.
    row->addLayout(lines, 1);
    row->addSpacing(theme::spacing::small);

    row->addWidget(new kit::SymbolView(QStringLiteral("chevron.up.chevron.down"),
                                       theme::color(ThemeColor::TextSecondary), theme::textSize(TextStyle::Caption),
                                       this));

    m_menu = new QMenu(this);
    m_menu->setToolTipsVisible(true); // the whole of a name cut short
    // However the menu comes to be opened, a stale one is rebuilt before it appears.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { menu(); });

    connect(&m_orgs, &OrgStore::orgsChanged, this, &OrgSwitcher::render);
    connect(&m_orgs, &OrgStore::starredChanged, this, &OrgSwitcher::render);
    connect(&m_orgs, &OrgStore::loadingOrgsChanged, this, &OrgSwitcher::render);
    // The signal names the organisation it concerns; changes to others affect nothing shown here.
    connect(&m_configs, &OrgConfigStore::focusChanged, this, [this](const QString &org) {
        if (org == m_selectedOrg)
            render();
    });
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &org) {
        if (org == m_selectedOrg)
            render();
    });
    // Fills the labels for the state with no selection and marks the menu stale, so its first
    // opening builds it.
    render();
}

OrgSwitcher::~OrgSwitcher() = default;

// Does not emit `orgChosen`: only a choice in the menu does, so an owner can hand the selection in
// without hearing it back. The same login again costs no render.
void OrgSwitcher::setSelectedOrg(const QString &login)
{
    if (login == m_selectedOrg)
        return;
    m_selectedOrg = login;
    render();
}

std::optional<Organisation> OrgSwitcher::currentOrganisation() const
{
    if (m_selectedOrg.isEmpty())
        return std::nullopt;
    return m_orgs.organisation(m_selectedOrg);
}

// The fallback covers an empty selection and also a login for which the store has no organisation.
QString OrgSwitcher::title() const
{
    const std::optional<Organisation> org = currentOrganisation();
    return org ? org->displayName() : QStringLiteral("Choose Organisation");
}

QString OrgSwitcher::focusLine() const
{
    const std::optional<Organisation> org = currentOrganisation();
    if (!org)
        return {};
    const std::optional<RepoProject> project = m_configs.focusedProject(org->login);
    return project ? QStringLiteral("Focused on ") + kit::outsideName(project->name) : QString();
}

void OrgSwitcher::render()
{
    const std::optional<Organisation> org = currentOrganisation();
    m_avatar->setVisible(org.has_value());
    m_symbol->setVisible(!org);
    if (org)
        m_avatar->setUrl(org->avatarUrl);
    m_title->setName(title());
    const std::optional<RepoProject> project = org ? m_configs.focusedProject(org->login) : std::nullopt;
    if (project)
        m_focus->setName(QStringLiteral("Focused on ") + project->name);
    // With no focused project the line is hidden rather than emptied; its old text is replaced
    // before it is next shown.
    m_focus->setVisible(project.has_value());
    // The menu is made again when it is next opened or read: an action may be running its
    // handler right now (a star, a reload), and clearing the menu would delete it under it.
    m_menuDirty = true;
    // An open menu gets no further `aboutToShow`, so it is rebuilt in place, queued until the
    // running handler has returned. Three store signals in one turn queue three calls, but the
    // first clears the mark and the other two do nothing.
    if (m_menu->isVisible())
        QMetaObject::invokeMethod(this, [this] { menu(); }, Qt::QueuedConnection);
}

QMenu *OrgSwitcher::menu()
{
    if (m_menuDirty) {
        // Cleared before the rebuild, so that a `render()` arriving during it marks the menu stale
        // again instead of being lost.
        m_menuDirty = false;
        rebuildMenu();
    }
    return m_menu;
}

void OrgSwitcher::rebuildMenu()
{
    m_menu->clear();
    const std::optional<Organisation> current = currentOrganisation();

    // The picker, inline, in up to three sections.
    auto *choices = new QActionGroup(m_menu);
    choices->setExclusive(true);
    for (const SwitcherSection &section : sidebar::switcherSections(m_orgs.orgs(), m_orgs.starred())) {
        m_menu->addSection(section.title);
        for (const Organisation &org : section.orgs) {
            const QString text = sidebar::switcherRowText(org, section.personal);
            QAction *choice = m_menu->addAction(kit::buttonText(kit::outsideName(text)));
            // The tooltip carries the whole text only where the row may have been cut; shorter
            // rows need none.
            if (text.size() > kit::outsideNameLength)
                choice->setToolTip(text);
            choice->setCheckable(true);
            // With no current organisation no row is ticked.
            choice->setChecked(current && org.login == current->login);
            choice->setData(org.login);
            choice->setObjectName(org.id);
            choices->addAction(choice);
            // The login is captured by value, as the loop's organisation is gone by the time the
            // action fires. The selection is set before the signal, so listeners already find the
            // new one. Choosing the ticked row again changes nothing here but still emits
            // `orgChosen`.
            connect(choice, &QAction::triggered, this, [this, login = org.login] {
                setSelectedOrg(login);
                Q_EMIT orgChosen(login);
            });
        }
    }
    m_menu->addSeparator();

    if (current) {
        // In menu texts: an "&" in the name is no mnemonic.
        const QString name = kit::buttonText(kit::outsideName(current->displayName()));
        const bool starred = m_orgs.starred().contains(current->login);
        QAction *star = m_menu->addAction((starred ? QStringLiteral("Unstar ") : QStringLiteral("Star ")) + name);
        // The handler keeps its own copy of the organisation, so it acts on the one named in the
        // menu text even if the selection changes later.
        connect(star, &QAction::triggered, this, [this, org = *current] { m_orgs.toggleStar(org); });
        QAction *web = m_menu->addAction(QStringLiteral("Open ") + name + QStringLiteral(" on GitHub"));
        connect(web, &QAction::triggered, this, [this, org = *current] { openOnGitHub(org); });

        const QList<RepoProject> &projects = m_configs.mergedConfig(current->login).get<RepoProjectSettings>().repoProjects;
        if (!projects.isEmpty()) {
            m_menu->addSeparator();
            QMenu *focus = m_menu->addMenu(QStringLiteral("Focus"));
            // Empty when no focus is stored for this organisation, which ticks "All Repositories";
            // otherwise the project with the stored id is ticked.
            const std::optional<QUuid> focused = m_configs.focus().contains(current->login)
                                                     ? std::optional(m_configs.focus().value(current->login))
                                                     : std::nullopt;
            auto *group = new QActionGroup(focus);
            group->setExclusive(true);
            QAction *all = focus->addAction(QStringLiteral("All Repositories"));
            all->setCheckable(true);
            all->setChecked(!focused);
            group->addAction(all);
            // An empty id lifts the focus for this organisation.
            connect(all, &QAction::triggered, this,
                    [this, login = current->login] { m_configs.setFocus(std::nullopt, login); });
            focus->addSeparator();
            for (const RepoProject &project : projects) {
                QAction *choice = focus->addAction(kit::buttonText(kit::outsideName(project.name)));
                choice->setCheckable(true);
                choice->setChecked(focused && *focused == project.id);
                choice->setData(project.id);
                group->addAction(choice);
                connect(choice, &QAction::triggered, this,
                        [this, login = current->login, id = project.id] { m_configs.setFocus(id, login); });
            }
        }
    }

    QAction *reload = m_menu->addAction(QStringLiteral("Reload Accounts"));
    reload->setEnabled(!m_orgs.isLoadingOrgs());
    // The enabled state dates from when the menu was built. Loading may have begun since, so the
    // handler asks again and does not start a second load.
    connect(reload, &QAction::triggered, this, [this] {
        if (m_orgs.isLoadingOrgs())
            return;
        // Runs on by itself; the store records its outcome.
        async::detach(m_orgs.loadOrganisations(), lcApp(), QStringLiteral("reloading the organisations"));
    });
}

// Does nothing when no page address can be formed. A handler in `m_openUrl` takes the place of the
// desktop's browser.
void OrgSwitcher::openOnGitHub(const Organisation &org)
{
    const std::optional<QUrl> url = sidebar::organisationPage(github::webUrl(m_orgs.preferences()), org.login);
    if (!url)
        return;
    if (m_openUrl)
        m_openUrl(*url);
    else
        desktop::openUrl(*url);
}

void OrgSwitcher::showMenu()
{
    // Opens upwards, the menu's bottom edge on the switcher's top: with the top at y 800 on the
    // screen and a menu 300 high, it pops up at y 500. `menu()` has to run first, since the height
    // must be that of the rebuilt menu.
    menu()->popup(mapToGlobal(QPoint(0, 0)) - QPoint(0, m_menu->sizeHint().height()));
}

QSize OrgSwitcher::sizeHint() const
{
    // Width 0 leaves the layout's width alone; only the height is raised, to the icon plus its
    // margins. As the vertical policy is fixed, this is the height the switcher gets.
    return QWidget::sizeHint().expandedTo(QSize(0, kIconSize + 2 * theme::spacing::compact));
}

void OrgSwitcher::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    QColor fill = theme::color(ThemeColor::TextQuaternary);
    // Halves the theme colour's own opacity, so 0.2 becomes 0.1, rather than setting it to a fixed
    // value.
    fill.setAlphaF(fill.alphaF() * 0.5);
    painter.fillPath(path, fill);
    // The outline marks keyboard focus. Qt repaints a widget when its focus changes, so no extra
    // update is needed.
    if (hasFocus()) {
        painter.setPen(QPen(theme::color(ThemeColor::Accent), 1));
        painter.drawPath(path);
    }
}

void OrgSwitcher::mousePressEvent(QMouseEvent *event)
{
    // Opens on press, not on release. Other buttons take the base class's way, which lets the
    // parent have them.
    if (event->button() == Qt::LeftButton) {
        showMenu();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void OrgSwitcher::keyPressEvent(QKeyEvent *event)
{
    // The arrows open the menu too, as the switcher has nothing of its own to move through. Other
    // keys go to the base class, so that they can still reach the parent.
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Up:
    case Qt::Key_Down:
        showMenu();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}
