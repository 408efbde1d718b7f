/*
 * Builds the settings page of one organisation: a switcher of panes above a scrolling content area
 * that shows one pane at a time. Changing pane tears the old content down and builds the new one
 * from a row model, a list with a matching delegate, and the sections registered for that pane.
 * The member pointers to the current model, list and labels are null whenever the pane lacks them,
 * and the update methods test for that before acting. Store signals refresh the notices and the
 * introduction, while the registration functions at the end hook the page and its placeholder
 * sections into the shell.
 */
#include "org/OrgSettingsPage.h"

#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/RepoProjectsEditor.h"
#include "org/SettingsHistory.h"
#include "org/SettingsPaneModels.h"
#include "org/UnreadableTeamFilesNotice.h"
#include "shell/Shell.h"
#include "ui/AvatarCache.h"
#include "platform/Theme.h"
#include "storage/HiddenStore.h"
#include "ui/Kit.h"
#include "ui/RowList.h"
#include "ui/SettingsForm.h"
#include "ui/ScrollBars.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared start of the three delegates' rows; each adds its own controls to what this returns.
RowContent titled(const QModelIndex &index)
{
    RowContent content;
    content.title = index.data(Qt::DisplayRole).toString();
    content.detail = index.data(settingsroles::Detail).toString();
    return content;
}

//! A repository: its name and summary, then "Needs Review" and the Included switch.
class RepositoryRowDelegate final : public RowDelegate
{
public:
    using RowDelegate::RowDelegate;
    // The two trailing controls are bound to different roles, so needing review and being included
    // are separate values of the same row.
    RowContent content(const QModelIndex &index) const override
    {
        RowContent content = titled(index);
        RowControl review = RowControl::checkBox(index, settingsroles::NeedsReview, QStringLiteral("Needs Review"),
            QStringLiteral("Whether its PRs should have a review before they merge"));
        // Whether the box can be changed is decided by the model for each row, apart from whether
        // it is ticked.
        review.enabled = index.data(settingsroles::NeedsReviewEditable).toBool();
        content.trailing
            = { review, RowControl::switchToggle(index, Qt::CheckStateRole, QStringLiteral("Included")) };
        return content;
    }
};

//! A person: the toggle, the picture, the display name and, beneath a name, the login.
class PersonRowDelegate final : public RowDelegate
{
public:
    using RowDelegate::RowDelegate;
    // The check box uses the same Qt::CheckStateRole as the repository row's switch, but leads the
    // row instead of trailing it.
    RowContent content(const QModelIndex &index) const override
    {
        RowContent content = titled(index);
        content.leading = RowControl::checkBox(index, Qt::CheckStateRole);
        content.avatar = index.data(settingsroles::AvatarUrl).toUrl();
        content.avatarSize = 22;
        return content;
    }
};

//! A hidden pull request or issue: its title and reference, and "Unhide".
class HiddenRowDelegate final : public RowDelegate
{
public:
    using RowDelegate::RowDelegate;
    RowContent content(const QModelIndex &index) const override
    {
        RowContent content = titled(index);
        content.trailing = { RowControl::button(settingsroles::Hidden, false, QStringLiteral("Unhide")) };
        return content;
    }
};

} // namespace

// The stores, the section registry and the avatar cache are used throughout the page's life, so
// they must outlive it. The notices, switcher, filter and content area all have to exist before
// updateNotice() and buildPane() run at the end.
OrgSettingsPage::OrgSettingsPage(OrgConfigStore &configs, OrgStore &orgs, QString org, HiddenStore &hidden,
    const OrgSettingsSectionRegistry &sections, AvatarCache &avatars, std::optional<WindowState> window, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_orgs(orgs)
    , m_hidden(hidden)
    , m_sections(sections)
    , m_avatars(avatars)
    , m_org(std::move(org))
    , m_window(std::move(window))
{
    // Read before the switcher is made, so that the restored pane's button starts checked and
    // buildPane() builds that pane first. Without a window state the page starts on the default
    // value of m_pane.
    if (m_window)
        m_pane = paneFromStored(m_window->get<QString>(paneKey));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large, 0);
    page->setSpacing(theme::spacing::medium);

    // What the store could not read stays on disk untouched; the user decides to start again.
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("unreadableNotice"));
    // A plain child widget paints its Window colour only when auto-fill is on, so the tint set
    // below depends on this.
    m_notice->setAutoFillBackground(true);
    {
        QPalette palette = m_notice->palette();
        QColor tint = theme::color(ThemeColor::Orange);
        // At 15 % opacity the orange tints the background behind the notice instead of covering
        // it.
        tint.setAlphaF(0.15f);
        palette.setColor(QPalette::Window, tint);
        m_notice->setPalette(palette);
    }
    auto *noticeLayout = new QHBoxLayout(m_notice);
    noticeLayout->setContentsMargins(theme::spacing::medium, theme::spacing::standard, theme::spacing::medium,
        theme::spacing::standard);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setWordWrap(true);
    noticeLayout->addWidget(m_noticeText, 1);
    m_reset = new QPushButton(QStringLiteral("Reset Settings"), m_notice);
    m_reset->setToolTip(QStringLiteral("Delete the stored settings of this organisation and start again from "
                                       "the defaults"));
    // Nothing on the page changes here directly: the notice is worked out again when the store
    // emits configChanged.
    connect(m_reset, &QPushButton::clicked, this, [this] { m_configs.resetStoredSettings(m_org); });
    noticeLayout->addWidget(m_reset);
    page->addWidget(m_notice);

    // A teammate's file in the harness that did not read: named here, and kept from being written
    // over (its settings show their defaults) until the user chooses to.
    m_teamNotice = new UnreadableTeamFilesNotice(m_configs, m_org, std::nullopt, this);
    page->addWidget(m_teamNotice);

    m_switcher = new QWidget(this);
    m_switcher->setObjectName(QStringLiteral("paneSwitcher"));
    m_switcher->setAccessibleName(QStringLiteral("Settings"));
    auto *segments = new QHBoxLayout(m_switcher);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // Each button's id is its pane's enum value, which lets the click handler and paneButton()
    // convert between the two with a cast.
    m_paneButtons = new QButtonGroup(this);
    m_paneButtons->setExclusive(true);
    for (OrgSettingsPane pane : kPanes) {
        auto *button = new QToolButton(m_switcher);
        button->setText(title(pane));
        button->setCheckable(true);
        button->setChecked(pane == m_pane);
        m_paneButtons->addButton(button, int(pane));
        segments->addWidget(button);
    }
    m_switcher->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // idClicked comes from a click, not from setChecked(), so a pane chosen in code through
    // setPane() is neither stored nor announced with paneChanged. Clicking the current pane again
    // does nothing, which spares its content a rebuild.
    connect(m_paneButtons, &QButtonGroup::idClicked, this, [this](int id) {
        const auto pane = OrgSettingsPane(id);
        if (pane == m_pane)
            return;
        setPane(pane);
        // The pane is stored by its title, for example "Working Time", and paneFromStored() looks
        // it up by that same text. Changing a title therefore makes values stored under the old
        // one fall back to Repositories.
        if (m_window)
            m_window->setValue(paneKey, title(pane));
        Q_EMIT paneChanged(pane);
    });
    auto *switcherLine = new QHBoxLayout;
    switcherLine->addStretch(1);
    switcherLine->addWidget(m_switcher);
    switcherLine->addStretch(1);
    page->addLayout(switcherLine);

    // Made once and kept hidden until a pane with a filter places it through buildIntro().
    m_filter = new QLineEdit(this);
    m_filter->hide();
    m_filter->setClearButtonEnabled(true);
    // At most one of the two models exists at a time, so the text reaches the current pane's rows
    // only.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString &typed) {
        if (m_repositories)
            m_repositories->setFilter(typed);
        if (m_people)
            m_people->setFilter(typed);
        // Called outright because a new filter can leave an empty list empty: no row signal need
        // follow, yet the message may have to change.
        updateEmptyMessage();
    });

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    kit::flatScrollBars(scroll);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget() below hands its ownership to the scroll area.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("paneContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(theme::spacing::standard);
    scroll->setWidget(m_content);
    page->addWidget(scroll, 1);

    // An empty name is taken as a change that may concern any organisation, so it refreshes the
    // notices just as this page's own name does.
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            updateNotice();
    });
    // The introduction quotes the organisation's display name, which can arrive or change after
    // the page is built.
    connect(&m_orgs, &OrgStore::orgsChanged, this, &OrgSettingsPage::updateIntro);
    // The enabled state is set on m_content itself, so the widgets that buildPane() adds
    // afterwards take it over from their parent.
    updateNotice();
    buildPane();
}

// These texts are both the button labels and the stored form of the pane, so each has to be
// distinct. The switch has no default, which lets a compiler warn about a pane without a title; a
// value outside the enumeration gives an empty string.
QString OrgSettingsPage::title(OrgSettingsPane pane)
{
    switch (pane) {
    case OrgSettingsPane::Repositories:
        return QStringLiteral("Repositories");
    case OrgSettingsPane::People:
        return QStringLiteral("People");
    case OrgSettingsPane::WorkingTime:
        return QStringLiteral("Working Time");
    case OrgSettingsPane::Issues:
        return QStringLiteral("Issues");
    case OrgSettingsPane::Investments:
        return QStringLiteral("Investments");
    case OrgSettingsPane::Goals:
        return QStringLiteral("Goals");
    case OrgSettingsPane::Harness:
        return QStringLiteral("Harness");
    case OrgSettingsPane::Hidden:
        return QStringLiteral("Hidden");
    }
    return {};
}

// The comparison is exact and case-sensitive: "Working Time" gives WorkingTime, while "working
// time", an empty string or an unknown title gives Repositories.
OrgSettingsPane OrgSettingsPage::paneFromStored(const QString &stored)
{
    for (OrgSettingsPane pane : kPanes)
        if (title(pane) == stored)
            return pane;
    return OrgSettingsPane::Repositories;
}

// The button is brought into line before the check for the current pane, so switcher and page
// agree even when nothing is rebuilt. After a click the button is already checked and that step is
// skipped.
void OrgSettingsPage::setPane(OrgSettingsPane pane)
{
    if (QAbstractButton *button = paneButton(pane); button && !button->isChecked())
        button->setChecked(true);
    if (pane == m_pane)
        return;
    m_pane = pane;
    // Clearing comes before buildPane(), which hands the field's text to the new model; otherwise
    // a filter typed for repositories would also narrow the people. The old model still exists
    // here and receives the cleared text if there was any.
    m_filter->clear();
    buildPane();
}

// The history is kept as well as passed on, because a model built by a later pane change takes it
// from m_history. Passing nullopt clears it for both.
void OrgSettingsPage::setHistory(std::optional<MergedHistory> history)
{
    m_history = std::move(history);
    if (m_repositories)
        m_repositories->setHistory(m_history);
    if (m_people)
        m_people->setHistory(m_history);
}

// Reads once straight away and again on each relevant change, an empty name counting as relevant.
// The source is captured by reference, which holds because the connection ends when either the
// source or this page is destroyed.
void OrgSettingsPage::followHistory(const SettingsHistorySource &source)
{
    setHistory(source.read(m_org));
    connect(&source, &SettingsHistorySource::changed, this, [this, &source](const QString &org) {
        if (org.isEmpty() || org == m_org)
            setHistory(source.read(m_org));
    });
}

QWidget *OrgSettingsPage::unreadableTeamFilesNotice() const
{
    return m_teamNotice;
}

QLabel *OrgSettingsPage::unreadableTeamFilesMessage() const
{
    return m_teamNotice->message();
}

QPushButton *OrgSettingsPage::writeOverButton() const
{
    return m_teamNotice->writeOverButton();
}

// Null for a pane that has no button in the group, so callers have to check, as setPane() does.
QAbstractButton *OrgSettingsPage::paneButton(OrgSettingsPane pane) const
{
    return m_paneButtons->button(int(pane));
}

// Asks the model class through freshly assembled sources instead of m_people, so it answers
// whichever pane is open.
bool OrgSettingsPage::isPersonLeftOut(const QString &login) const
{
    return PersonRowsModel::isLeftOut(SettingsPaneSources { m_configs, m_orgs, m_hidden, m_org }, login);
}

// Falls back to the plain organisation key while the store has no entry for it.
QString OrgSettingsPage::organisationName() const
{
    const std::optional<Organisation> found = m_orgs.organisation(m_org);
    return found ? found->displayName() : m_org;
}

// While the stored settings are unreadable the whole content area is disabled, so nothing in it
// can be edited over them. The switcher lies outside that area and still works. The team files'
// notice is refreshed in either case, as it has its own condition.
void OrgSettingsPage::updateNotice()
{
    const bool unreadable = m_configs.isUnreadable(m_org);
    m_notice->setVisible(unreadable);
    m_noticeText->setText(unreadable ? m_configs.readFailure(m_org) : QString());
    m_content->setEnabled(!unreadable);

    m_teamNotice->refresh();
}

// Only buildIntro() sets m_intro, and only the Repositories and People panes call it, so the else
// branch means People. In other panes an orgsChanged signal ends at the null check.
void OrgSettingsPage::updateIntro()
{
    if (!m_intro)
        return;
    if (m_pane == OrgSettingsPane::Repositories)
        m_intro->setText(
            QStringLiteral("Unticked repositories are left out everywhere in %1: the workload lists, People and the "
                           "stats. Untick Needs Review for a repository whose PRs can merge without one (docs, "
                           "config, the harness), so they aren't flagged as merged without review.")
                .arg(organisationName()));
    else
        m_intro->setText(
            QStringLiteral("Unticked people are left out everywhere in %1: their PRs and reviews don't count in the "
                           "workload lists, People or the stats. Accounts ending in -bot start unticked.")
                .arg(organisationName()));
}

// Shows either the list or the message in its place, never both. The text is fetched again from
// the repository or people model on each call; the Hidden pane has neither, so its label keeps the
// text given to buildList().
void OrgSettingsPage::updateEmptyMessage()
{
    if (!m_list || !m_emptyLabel)
        return;
    const bool empty = m_list->model()->rowCount() == 0;
    m_list->setVisible(!empty);
    m_emptyLabel->setVisible(empty);
    if (m_repositories)
        m_emptyLabel->setText(m_repositories->emptyText());
    else if (m_people)
        m_emptyLabel->setText(m_people->emptyText());
}

// A count of 3 reads "3 excluded", and 0 hides the label. It needs the label from buildHeader(),
// so the panes call it after that.
void OrgSettingsPage::setExcludedCount(qsizetype count)
{
    if (!m_countLabel)
        return;
    m_countLabel->setText(QStringLiteral("%1 excluded").arg(count));
    m_countLabel->setVisible(count >= 1);
}

void OrgSettingsPage::clearPane()
{
    // The filter field and the projects editor outlive the panes, so that typing in them keeps the
    // keyboard; everything else goes with its pane, the models with it.
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        // Null for the spacings and the final stretch, which are layout items without a widget;
        // those are freed by the delete below.
        QWidget *widget = item->widget();
        if (widget && widget != m_filter && widget != m_projects) {
            // deleteLater() waits for the event loop, so hiding takes the old widget off the
            // screen at once, before the new pane is laid out.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The models are children of the page, not of the pane's widgets, so deleting the list would
    // leave them behind.
    for (QObject *model : std::initializer_list<QObject *> { m_repositories, m_people, m_hiddenItems }) {
        if (model) {
            // Until the deferred deletion runs, the old model could still emit: a late
            // excludedCountChanged from Repositories would otherwise overwrite the count shown for
            // People.
            model->disconnect(this); // its counts and rows are no longer the pane's
            model->deleteLater();
        }
    }
    // The null checks in the filter handler, setHistory(), updateIntro(), updateEmptyMessage() and
    // setExcludedCount() rely on these resets; a pointer left set would lead to an object about to
    // be deleted.
    m_repositories = nullptr;
    m_people = nullptr;
    m_hiddenItems = nullptr;
    m_list = nullptr;
    m_intro = nullptr;
    m_countLabel = nullptr;
    m_emptyLabel = nullptr;
}

// m_pane must already hold the new pane, since the builders and buildList() read it. Panes without
// a case here consist solely of their registered sections, which in the other panes follow the
// built-in content.
void OrgSettingsPage::buildPane()
{
    clearPane();
    switch (m_pane) {
    case OrgSettingsPane::Repositories:
        buildRepositories(m_contentLayout);
        break;
    case OrgSettingsPane::People:
        buildPeople(m_contentLayout);
        break;
    case OrgSettingsPane::Hidden:
        buildHidden(m_contentLayout);
        break;
    default:
        break;
    }
    buildSections(m_contentLayout);
    m_contentLayout->addStretch(1);
    // The filter and the projects editor survive clearPane() as children of the content area, so
    // they have to be shown or hidden explicitly for each pane.
    const bool filtered = m_pane == OrgSettingsPane::Repositories || m_pane == OrgSettingsPane::People;
    m_filter->setVisible(filtered);
    if (m_projects)
        m_projects->setVisible(m_pane == OrgSettingsPane::Repositories);
}

void OrgSettingsPage::buildIntro(QVBoxLayout *page, const QString &filterTitle)
{
    m_intro = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    m_intro->setObjectName(QStringLiteral("introduction"));
    m_intro->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Has to follow the assignment of m_intro, as updateIntro() returns early while that is null.
    updateIntro();
    page->addWidget(m_intro);
    // One field serves both filtered panes, so its wording is set anew on each build.
    m_filter->setPlaceholderText(filterTitle);
    m_filter->setAccessibleName(filterTitle);
    page->addWidget(m_filter);
    page->addSpacing(theme::spacing::standard);
}

void OrgSettingsPage::buildHeader(QVBoxLayout *page, const QString &title)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("listHeader"));
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme::spacing::compact);
    line->addWidget(kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, header));
    m_countLabel = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, header);
    m_countLabel->setObjectName(QStringLiteral("excludedCount"));
    // Stays hidden until setExcludedCount() gets a count of at least 1; the Hidden pane never
    // calls that, so its header shows the title alone.
    m_countLabel->setVisible(false);
    line->addWidget(m_countLabel);
    line->addStretch(1);
    page->addWidget(header);
}

// The delegate is chosen by m_pane and not by the model, so the model passed in has to belong to
// the current pane. The default case serves the Hidden pane, the only other one that builds a
// list.
void OrgSettingsPage::buildList(QVBoxLayout *page, QAbstractItemModel *model, QString emptyText)
{
    auto *list = new RowListView(RowListView::Sizing::FitsContent);
    list->setObjectName(QStringLiteral("rows"));
    list->setModel(model);
    switch (m_pane) {
    case OrgSettingsPane::Repositories:
        list->setItemDelegate(new RepositoryRowDelegate(list, m_avatars));
        break;
    case OrgSettingsPane::People:
        list->setItemDelegate(new PersonRowDelegate(list, m_avatars));
        break;
    default:
        list->setItemDelegate(new HiddenRowDelegate(list, m_avatars));
        break;
    }
    m_list = list;
    page->addWidget(list);

    m_emptyLabel = kit::label(emptyText, TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    m_emptyLabel->setObjectName(QStringLiteral("emptyMessage"));
    page->addWidget(m_emptyLabel);
    // These two signals share a signature and can go through one loop; modelReset takes different
    // arguments and is connected separately.
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(model, signal, this, &OrgSettingsPage::updateEmptyMessage);
    connect(model, &QAbstractItemModel::modelReset, this, &OrgSettingsPage::updateEmptyMessage);
    // Sets the first state by hand, since a model filled before the connections were made sends no
    // signal for its existing rows.
    updateEmptyMessage();
}

void OrgSettingsPage::buildRepositories(QVBoxLayout *page)
{
    buildIntro(page, QStringLiteral("Filter repositories"));
    buildHeader(page, QStringLiteral("Repositories"));
    m_repositories = new RepositoryRowsModel(SettingsPaneSources { m_configs, m_orgs, m_hidden, m_org }, this);
    m_repositories->setHistory(m_history);
    m_repositories->setFilter(m_filter->text());
    // Read directly because the history and filter were applied before the signal below is
    // connected, so any change they caused went unheard.
    setExcludedCount(m_repositories->excludedCount());
    connect(m_repositories, &RepositoryRowsModel::excludedCountChanged, this, &OrgSettingsPage::setExcludedCount);
    buildList(page, m_repositories, m_repositories->emptyText());

    page->addSpacing(theme::spacing::section);
    // Reads m_repositories at the time of the call, so the same lambda serves the first fill and
    // later option changes.
    const auto names = [this] {
        QStringList out;
        out.reserve(m_repositories->options().size());
        for (const RepositoryOption &option : m_repositories->options())
            out.append(option.name);
        return out;
    };
    // Created on the first visit to this pane and reused afterwards. On a later visit the names
    // are set again, because the editor received no updates while another pane was open.
    if (!m_projects)
        m_projects = new RepoProjectsSection(m_configs, m_org, names(), this);
    else
        m_projects->setRepos(names());
    // The connection belongs to this build's model, and clearPane() drops it, so repeated visits
    // don't pile up calls on the lasting editor.
    connect(m_repositories, &RepositoryRowsModel::optionsChanged, this, [this, names] { m_projects->setRepos(names()); });
    page->addWidget(m_projects);
}

// Follows the same order as buildRepositories(): header before count, and history and filter
// before the list is attached.
void OrgSettingsPage::buildPeople(QVBoxLayout *page)
{
    buildIntro(page, QStringLiteral("Filter people"));
    buildHeader(page, QStringLiteral("People"));
    m_people = new PersonRowsModel(SettingsPaneSources { m_configs, m_orgs, m_hidden, m_org }, this);
    m_people->setHistory(m_history);
    m_people->setFilter(m_filter->text());
    setExcludedCount(m_people->excludedCount());
    connect(m_people, &PersonRowsModel::excludedCountChanged, this, &OrgSettingsPage::setExcludedCount);
    buildList(page, m_people, m_people->emptyText());
}

// Has no introduction, filter or history, so the filter field stays out of the layout and
// buildPane() hides it.
void OrgSettingsPage::buildHidden(QVBoxLayout *page)
{
    buildHeader(page, QStringLiteral("Hidden items"));
    m_hiddenItems = new HiddenRowsModel(SettingsPaneSources { m_configs, m_orgs, m_hidden, m_org }, this);
    buildList(page, m_hiddenItems, HiddenRowsModel::emptyText());
}

// Runs on each pane build, and section.build() is called afresh each time, because clearPane()
// deleted the earlier widgets. The sections appear in the registry's order; without a window state
// they get an empty window id.
void OrgSettingsPage::buildSections(QVBoxLayout *page)
{
    for (const OrgSettingsSection &section : m_sections.entries()) {
        if (section.pane == m_pane)
            page->addWidget(section.build(m_org, m_window ? m_window->windowId() : QString()));
    }
}

namespace orgsettings {

// The page factory runs later and captures the stores, registries and cache by reference, so these
// must live as long as pages can be opened. The history and preferences pointers may be null,
// which leaves out history and the remembered pane respectively.
void registerPages(PageRegistry &pages, OrgConfigStore &configs, OrgStore &orgs, HiddenStore &hidden,
                   const OrgSettingsSectionRegistry &sections, AvatarCache &avatars, const SettingsHistorySource *history,
                   Preferences *preferences)
{
    configs.addSlices(registerSlices);
    pages.add({orgsettings::page,
               [&configs, &orgs, &hidden, &sections, &avatars, history, preferences](const PageEnvironment &environment,
                                                                                     QWidget *parent) {
                   // Stays empty without preferences or a window id; the page then neither
                   // restores its pane nor stores a newly chosen one.
                   std::optional<WindowState> window;
                   if (preferences && !environment.windowId.isEmpty())
                       window.emplace(environment.windowId, *preferences);
                   auto *page = new OrgSettingsPage(configs, orgs, environment.org, hidden, sections, avatars,
                                                    std::move(window), parent);
                   // The first pane is already built at this point, so setHistory() passes the
                   // history on to its live model.
                   if (history)
                       page->followHistory(*history);
                   return page;
               }});
}

// Gives each listed section a place in its pane, with a builder that shows a not-available
// message. The table's order is the order in which they are added.
void registerPendingSections(OrgSettingsSectionRegistry &sections)
{
    struct Pending
    {
        const char *id;
        OrgSettingsPane pane;
        // The opening of a sentence, such as "Goals are", that settingsform::notAvailableYet() is
        // given to complete; the verb is included because it has to agree with the subject.
        const char *what;
    };
    static constexpr Pending pending[] = {
        {"workWeek", OrgSettingsPane::WorkingTime, "Working week settings are"},
        {"leave", OrgSettingsPane::WorkingTime, "Leave settings are"},
        {"peopleDates", OrgSettingsPane::WorkingTime, "People's dates are"},
        {"issueWorkflow", OrgSettingsPane::Issues, "Issue workflow settings are"},
        {"investments", OrgSettingsPane::Investments, "Investment categories are"},
        {"goals", OrgSettingsPane::Goals, "Goals are"},
        {"harness", OrgSettingsPane::Harness, "Harness settings are"},
        // The harness pane reads top to bottom: the harnesses, the team's data in the primary one,
        // each harness's prompts, then where each is checked out. Their features register in
        // another order, so their places are kept here.
        {"teamData", OrgSettingsPane::Harness, "Team data settings are"},
        {"harnessPrompts", OrgSettingsPane::Harness, "Harness prompts are"},
        {"harnessCheckouts", OrgSettingsPane::Harness, "Harness checkouts are"},
    };
    for (const Pending &section : pending) {
        // Converted to a QString and captured by value, since the builder runs long after this
        // loop has ended.
        const QString what = QString::fromUtf8(section.what);
        sections.add({QString::fromUtf8(section.id), section.pane,
                      [what](const QString &) { return settingsform::notAvailableYet(what); }});
    }
}

void registerFeature(Shell &shell)
{
    auto &sections = shell.get<OrgSettingsSectionRegistry>();
    registerPendingSections(sections);
    // The shell takes over ownership and returns a reference, so the pointer passed to
    // registerPages() does not depend on a local object.
    const SettingsHistorySource &history = shell.adopt(std::make_unique<SettingsHistorySource>());
    registerPages(shell.pages(), shell.get<OrgConfigStore>(), shell.get<OrgStore>(), shell.get<HiddenStore>(), sections,
                  shell.get<AvatarCache>(), &history, &shell.get<Preferences>());
}

} // namespace orgsettings
