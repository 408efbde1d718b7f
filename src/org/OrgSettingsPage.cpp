#include "org/OrgSettingsPage.h"

#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/RepoProjectsEditor.h"
#include "platform/Theme.h"
#include "storage/HiddenStore.h"
#include "ui/Avatar.h"
#include "ui/SettingsForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLabel *secondary(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    settingsform::makeSecondary(label);
    return label;
}

//! A row with its label on the left (a title and, when given, a secondary line beneath) and
//! controls on the right.
QWidget *labelledRow(const QString &id, const QString &title, const QString &detail, QHBoxLayout *&controls)
{
    auto *row = new QWidget;
    row->setObjectName(id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, theme::spacing::tiny, 0, theme::spacing::tiny);
    auto *label = new QVBoxLayout;
    label->setSpacing(theme::spacing::hairline);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("title"));
    label->addWidget(titleLabel);
    if (!detail.isEmpty()) {
        QLabel *detailLabel = secondary(detail, row);
        detailLabel->setObjectName(QStringLiteral("detail"));
        detailLabel->setFont(theme::font(TextStyle::Caption));
        label->addWidget(detailLabel);
    }
    line->addLayout(label, 1);
    controls = new QHBoxLayout;
    controls->setSpacing(theme::spacing::large);
    line->addLayout(controls);
    return row;
}

} // namespace

OrgSettingsPage::OrgSettingsPage(OrgConfigStore &configs, OrgStore &orgs, QString org, HiddenStore &hidden,
    QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_orgs(orgs)
    , m_hidden(hidden)
    , m_org(std::move(org))
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(theme::spacing::large, theme::spacing::large, theme::spacing::large, 0);
    page->setSpacing(theme::spacing::medium);

    // What the store could not read stays on disk untouched; the user decides to start again.
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("unreadableNotice"));
    m_notice->setAutoFillBackground(true);
    {
        QPalette palette = m_notice->palette();
        QColor tint = theme::color(ThemeColor::Orange);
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
    connect(m_reset, &QPushButton::clicked, this, [this] { m_configs.resetStoredSettings(m_org); });
    noticeLayout->addWidget(m_reset);
    page->addWidget(m_notice);

    m_switcher = new QWidget(this);
    m_switcher->setObjectName(QStringLiteral("paneSwitcher"));
    m_switcher->setAccessibleName(QStringLiteral("Settings"));
    auto *segments = new QHBoxLayout(m_switcher);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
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
    connect(m_paneButtons, &QButtonGroup::idClicked, this, [this](int id) {
        const auto pane = OrgSettingsPane(id);
        if (pane == m_pane)
            return;
        setPane(pane);
        Q_EMIT paneChanged(pane);
    });
    auto *switcherLine = new QHBoxLayout;
    switcherLine->addStretch(1);
    switcherLine->addWidget(m_switcher);
    switcherLine->addStretch(1);
    page->addLayout(switcherLine);

    m_filter = new QLineEdit(this);
    m_filter->hide();
    m_filter->setClearButtonEnabled(true);
    connect(m_filter, &QLineEdit::textChanged, this, &OrgSettingsPage::scheduleRebuild);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("paneContent"));
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setSpacing(theme::spacing::standard);
    scroll->setWidget(m_content);
    page->addWidget(scroll, 1);

    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            scheduleRebuild();
    });
    connect(&m_orgs, &OrgStore::snapshotChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            scheduleRebuild();
    });
    connect(&m_orgs, &OrgStore::orgsChanged, this, &OrgSettingsPage::scheduleRebuild);
    connect(&m_hidden, &HiddenStore::keysChanged, this, &OrgSettingsPage::scheduleRebuild);
    rebuild();
}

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

OrgSettingsPane OrgSettingsPage::paneFromStored(const QString &stored)
{
    for (OrgSettingsPane pane : kPanes)
        if (title(pane) == stored)
            return pane;
    return OrgSettingsPane::Repositories;
}

void OrgSettingsPage::setPane(OrgSettingsPane pane)
{
    if (QAbstractButton *button = paneButton(pane); button && !button->isChecked())
        button->setChecked(true);
    if (pane == m_pane)
        return;
    m_pane = pane;
    m_filter->clear();
    rebuild();
}

void OrgSettingsPage::setHistory(std::optional<MergedHistory> history)
{
    m_history = std::move(history);
    scheduleRebuild();
}

QAbstractButton *OrgSettingsPage::paneButton(OrgSettingsPane pane) const
{
    return m_paneButtons->button(int(pane));
}

bool OrgSettingsPage::isPersonLeftOut(const QString &login) const
{
    return m_configs.config(m_org).excludesAuthor(login) || m_hidden.isHidden(HiddenStore::personKey(login));
}

QString OrgSettingsPage::organisationName() const
{
    const std::optional<Organisation> found = m_orgs.organisation(m_org);
    return found ? found->displayName() : m_org;
}

const OrgSnapshot *OrgSettingsPage::snapshot() const
{
    return m_orgs.snapshot(m_org);
}

// Store signals arrive while a row's own toggle is still delivering its click: the rows are made
// again once control is back in the event loop.
void OrgSettingsPage::scheduleRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &OrgSettingsPage::rebuild, Qt::QueuedConnection);
}

void OrgSettingsPage::updateNotice()
{
    const bool unreadable = m_configs.isUnreadable(m_org);
    m_notice->setVisible(unreadable);
    m_noticeText->setText(unreadable ? m_configs.readFailure(m_org) : QString());
    m_content->setEnabled(!unreadable);
}

QList<RepositoryOption> OrgSettingsPage::shownRepositories(QString &shape) const
{
    const QString filter = settingsrows::trimmedFilter(m_filter->text());
    QList<RepositoryOption> rows = settingsrows::repositoryOptions(snapshot(), m_history ? &*m_history : nullptr);
    shape = QStringLiteral("repositories\x1e") + m_filter->text();
    for (const RepositoryOption &row : std::as_const(rows))
        if (settingsrows::matches(row, filter))
            shape += QChar(0x1e) + row.name + QChar(0x1f) + row.summary();
    return rows;
}

QList<PersonOption> OrgSettingsPage::shownPeople(QString &shape) const
{
    const QString filter = settingsrows::trimmedFilter(m_filter->text());
    QList<PersonOption> rows = settingsrows::personOptions(snapshot(), m_history ? &*m_history : nullptr);
    shape = QStringLiteral("people\x1e") + m_filter->text();
    for (const PersonOption &row : std::as_const(rows))
        if (settingsrows::matches(row, filter))
            shape += QChar(0x1e) + row.login() + QChar(0x1f) + row.person.name.value_or(QStringLiteral("\x1d"))
                + QChar(0x1f) + row.person.avatarUrl.value_or(QUrl()).toString();
    return rows;
}

bool OrgSettingsPage::refreshInPlace()
{
    if (m_shape.isEmpty() || !m_countLabel)
        return false;
    QString shape;
    const OrgConfig &config = m_configs.config(m_org);
    qsizetype count = 0;
    if (m_pane == OrgSettingsPane::Repositories) {
        shownRepositories(shape);
        if (shape != m_shape)
            return false;
        count = config.excludedRepos.size();
        for (const RowToggles &row : std::as_const(m_toggles)) {
            const bool included = !config.excludedRepos.contains(row.key);
            row.included->setChecked(included);
            row.needsReview->setChecked(!config.reposWithoutReview.contains(row.key));
            row.needsReview->setEnabled(included);
        }
    } else if (m_pane == OrgSettingsPane::People) {
        const QList<PersonOption> rows = shownPeople(shape);
        if (shape != m_shape)
            return false;
        for (const PersonOption &row : rows)
            if (isPersonLeftOut(row.login()))
                ++count;
        for (const RowToggles &row : std::as_const(m_toggles))
            row.included->setChecked(!isPersonLeftOut(row.key));
    } else {
        return false;
    }
    m_countLabel->setText(QStringLiteral("%1 excluded").arg(count));
    m_countLabel->setVisible(count >= 1);
    return true;
}

void OrgSettingsPage::rebuild()
{
    m_rebuildPending = false;
    updateNotice();
    if (refreshInPlace())
        return;
    m_shape.clear();
    m_countLabel = nullptr;
    m_toggles.clear();

    // The filter field and the projects editor outlive the rows, and stay where they are while the
    // rows around them are made again, so that typing in them keeps the keyboard.
    while (QLayoutItem *item = m_contentLayout->takeAt(0)) {
        QWidget *widget = item->widget();
        if (widget && widget != m_filter && widget != m_projects) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }

    switch (m_pane) {
    case OrgSettingsPane::Repositories:
        buildRepositories(m_contentLayout);
        break;
    case OrgSettingsPane::People:
        buildPeople(m_contentLayout);
        break;
    case OrgSettingsPane::WorkingTime:
        buildPending(m_contentLayout, { QStringLiteral("Working week settings are"),
                                          QStringLiteral("Leave settings are"), QStringLiteral("People's dates are") });
        break;
    case OrgSettingsPane::Issues:
        buildPending(m_contentLayout, { QStringLiteral("Issue workflow settings are") });
        break;
    case OrgSettingsPane::Investments:
        buildPending(m_contentLayout, { QStringLiteral("Investment categories are") });
        break;
    case OrgSettingsPane::Goals:
        buildPending(m_contentLayout, { QStringLiteral("Goals are") });
        break;
    case OrgSettingsPane::Harness:
        buildPending(m_contentLayout, { QStringLiteral("Harness settings are") });
        break;
    case OrgSettingsPane::Hidden:
        buildHidden(m_contentLayout);
        break;
    }
    m_contentLayout->addStretch(1);
    const bool filtered = m_pane == OrgSettingsPane::Repositories || m_pane == OrgSettingsPane::People;
    m_filter->setVisible(filtered);
    if (m_projects)
        m_projects->setVisible(m_pane == OrgSettingsPane::Repositories);
}

void OrgSettingsPage::buildIntro(QVBoxLayout *page, const QString &text, const QString &filterTitle)
{
    QLabel *intro = secondary(text);
    intro->setObjectName(QStringLiteral("introduction"));
    intro->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    page->addWidget(intro);
    m_filter->setPlaceholderText(filterTitle);
    m_filter->setAccessibleName(filterTitle);
    page->addWidget(m_filter);
    page->addSpacing(theme::spacing::standard);
}

QLabel *OrgSettingsPage::buildHeader(QVBoxLayout *page, const QString &title, qsizetype count)
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("listHeader"));
    auto *line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(theme::spacing::compact);
    auto *titleLabel = new QLabel(title, header);
    titleLabel->setFont(theme::font(TextStyle::Headline));
    line->addWidget(titleLabel);
    QLabel *countLabel = secondary(QStringLiteral("%1 excluded").arg(count), header);
    countLabel->setObjectName(QStringLiteral("excludedCount"));
    countLabel->setWordWrap(false);
    countLabel->setFont(theme::font(TextStyle::Body, QFont::Normal));
    countLabel->setVisible(count >= 1);
    line->addWidget(countLabel);
    line->addStretch(1);
    page->addWidget(header);
    return countLabel;
}

void OrgSettingsPage::buildRepositories(QVBoxLayout *page)
{
    const QString name = organisationName();
    buildIntro(page,
        QStringLiteral("Unticked repositories are left out everywhere in %1: the workload lists, People and the "
                       "stats. Untick Needs Review for a repository whose PRs can merge without one (docs, config, "
                       "the harness), so they aren't flagged as merged without review.")
            .arg(name),
        QStringLiteral("Filter repositories"));

    const OrgConfig &config = m_configs.config(m_org);
    QString shape;
    const QList<RepositoryOption> rows = shownRepositories(shape);
    QLabel *count = buildHeader(page, QStringLiteral("Repositories"), config.excludedRepos.size());

    const QString filter = settingsrows::trimmedFilter(m_filter->text());
    qsizetype shown = 0;
    for (const RepositoryOption &row : rows) {
        if (!settingsrows::matches(row, filter))
            continue;
        ++shown;
        QHBoxLayout *controls = nullptr;
        QWidget *line = labelledRow(row.name, row.name, row.summary(), controls);
        const bool included = !config.excludedRepos.contains(row.name);

        auto *review = new QCheckBox(QStringLiteral("Needs Review"), line);
        review->setObjectName(QStringLiteral("needsReview"));
        review->setToolTip(QStringLiteral("Whether its PRs should have a review before they merge"));
        review->setChecked(!config.reposWithoutReview.contains(row.name));
        review->setEnabled(included);
        connect(review, &QCheckBox::clicked, this,
            [this, repo = row.name] { m_configs.toggleRepoWithoutReview(m_org, repo); });
        controls->addWidget(review);

        auto *include = new QCheckBox(line);
        include->setObjectName(QStringLiteral("included"));
        include->setAccessibleName(QStringLiteral("Included"));
        include->setToolTip(QStringLiteral("Included"));
        include->setChecked(included);
        connect(include, &QCheckBox::clicked, this,
            [this, repo = row.name] { m_configs.toggleExcludedRepo(m_org, repo); });
        controls->addWidget(include);
        page->addWidget(line);
        m_toggles.append(RowToggles { row.name, include, review });
    }
    if (shown == 0) {
        QLabel *empty = secondary(m_filter->text().isEmpty()
                ? QStringLiteral("No repositories yet. They appear once the org has synced.")
                : QStringLiteral("No matches"));
        empty->setObjectName(QStringLiteral("emptyMessage"));
        page->addWidget(empty);
    }
    m_shape = shape;
    m_countLabel = count;

    page->addSpacing(theme::spacing::section);
    QStringList names;
    names.reserve(rows.size());
    for (const RepositoryOption &row : rows)
        names.append(row.name);
    if (!m_projects)
        m_projects = new RepoProjectsSection(m_configs, m_org, names, this);
    else
        m_projects->setRepos(names);
    page->addWidget(m_projects);
}

void OrgSettingsPage::buildPeople(QVBoxLayout *page)
{
    buildIntro(page,
        QStringLiteral("Unticked people are left out everywhere in %1: their PRs and reviews don't count in the "
                       "workload lists, People or the stats. Accounts ending in -bot start unticked.")
            .arg(organisationName()),
        QStringLiteral("Filter people"));

    QString shape;
    const QList<PersonOption> rows = shownPeople(shape);
    qsizetype leftOut = 0;
    for (const PersonOption &row : rows)
        if (isPersonLeftOut(row.login()))
            ++leftOut;
    QLabel *count = buildHeader(page, QStringLiteral("People"), leftOut);

    const QString filter = settingsrows::trimmedFilter(m_filter->text());
    const int firstRow = page->count();
    for (const PersonOption &row : rows) {
        if (!settingsrows::matches(row, filter))
            continue;
        auto *line = new QWidget;
        line->setObjectName(row.login());
        auto *layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, theme::spacing::tiny, 0, theme::spacing::tiny);
        layout->setSpacing(theme::spacing::standard);
        auto *toggle = new QCheckBox(line);
        toggle->setObjectName(QStringLiteral("included"));
        toggle->setAccessibleName(settingsrows::displayName(row.person));
        toggle->setChecked(!isPersonLeftOut(row.login()));
        connect(toggle, &QCheckBox::clicked, this,
            [this, login = row.login()](bool on) { setPersonIncluded(login, on); });
        layout->addWidget(toggle);
        layout->addWidget(new Avatar(row.person.avatarUrl, 22, line));
        auto *names = new QVBoxLayout;
        names->setSpacing(theme::spacing::hairline);
        auto *nameLabel = new QLabel(settingsrows::displayName(row.person), line);
        nameLabel->setObjectName(QStringLiteral("title"));
        nameLabel->setBuddy(toggle);
        names->addWidget(nameLabel);
        if (row.person.name) {
            QLabel *login = secondary(row.login(), line);
            login->setObjectName(QStringLiteral("detail"));
            login->setFont(theme::font(TextStyle::Caption));
            names->addWidget(login);
        }
        layout->addLayout(names, 1);
        page->addWidget(line);
        m_toggles.append(RowToggles { row.login(), toggle, nullptr });
    }
    if (page->count() == firstRow) {
        QLabel *empty = secondary(m_filter->text().isEmpty()
                ? QStringLiteral("No people yet. They appear once the org has synced.")
                : QStringLiteral("No matches"));
        empty->setObjectName(QStringLiteral("emptyMessage"));
        page->addWidget(empty);
    }
    m_shape = shape;
    m_countLabel = count;
}

void OrgSettingsPage::setPersonIncluded(const QString &login, bool on)
{
    const OrgConfig &config = m_configs.config(m_org);
    if (on) {
        if (m_hidden.isHidden(HiddenStore::personKey(login)))
            m_hidden.toggle(HiddenStore::personKey(login));
        if (m_configs.config(m_org).excludesAuthor(login))
            m_configs.toggleExcludedPerson(m_org, login);
    } else if (!config.excludesAuthor(login)) {
        m_configs.toggleExcludedPerson(m_org, login);
    }
    // A refused edit (an unreadable record) changes nothing: show the toggle as it really is.
    scheduleRebuild();
}

void OrgSettingsPage::buildHidden(QVBoxLayout *page)
{
    buildHeader(page, QStringLiteral("Hidden items"), 0);
    const QList<HiddenItem> rows = settingsrows::hiddenItems(snapshot(), m_hidden.keys());
    if (rows.isEmpty()) {
        QLabel *empty = secondary(QStringLiteral("Nothing hidden. Right-click a pull request or issue to hide it."));
        empty->setObjectName(QStringLiteral("emptyMessage"));
        page->addWidget(empty);
    }
    for (const HiddenItem &row : rows) {
        QHBoxLayout *controls = nullptr;
        QWidget *line = labelledRow(row.id, row.title, row.reference, controls);
        auto *unhide = new QPushButton(QStringLiteral("Unhide"), line);
        unhide->setObjectName(QStringLiteral("unhide"));
        connect(unhide, &QPushButton::clicked, this, [this, id = row.id] {
            if (m_hidden.isHidden(id))
                m_hidden.toggle(id);
        });
        controls->addWidget(unhide);
        page->addWidget(line);
    }
}

void OrgSettingsPage::buildPending(QVBoxLayout *page, const QStringList &sections)
{
    for (const QString &section : sections)
        page->addWidget(settingsform::notAvailableYet(section));
}

namespace orgsettings {

void registerPages(PageRegistry &pages, OrgConfigStore &configs, OrgStore &orgs, HiddenStore &hidden)
{
    pages.add({WorkloadTab::Settings, [&configs, &orgs, &hidden](const PageEnvironment &environment, QWidget *parent) {
                   return new OrgSettingsPage(configs, orgs, environment.org, hidden, parent);
               }});
}

} // namespace orgsettings
