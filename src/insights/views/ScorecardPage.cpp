#include "insights/views/ScorecardPage.h"

#include "dates/WorkWeek.h"
#include "foundation/AsyncGuard.h"
#include "harness/HarnessConfig.h"
#include "insights/views/InsightsLogging.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueStore.h"
#include "issues/IssueWorkflow.h"
#include "metrics/Measurable.h"
#include "metrics/MetricGoals.h"
#include "metrics/MetricsSettings.h"
#include "metrics/MetricsStore.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "org/RepoProject.h"
#include "platform/Preferences.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "shell/Registries.h"
#include "shell/Shell.h"
#include "storage/HiddenStore.h"
#include "ui/CentredColumn.h"
#include "ui/FrozenTableColumn.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/ShownRebuild.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace {

const Setting<QString> cadenceSetting{"scorecardCadence", QStringLiteral("weekly")};
const Setting<QString> rangesSetting{"scorecardRanges", QString()};
const Setting<QString> groupingSetting{"scorecardGrouping", QStringLiteral("Team")};

const PageId scorecardPageId{QStringLiteral("Scorecard")};

QString orgDisplayName(OrgStore &orgs, const QString &org)
{
    const std::optional<Organisation> organisation = orgs.organisation(org);
    if (!organisation)
        return org;
    return organisation->name && !organisation->name->isEmpty() ? *organisation->name : organisation->login;
}

} // namespace

// --- The page -----------------------------------------------------------------------------------

ScorecardPage::ScorecardPage(Stores stores, QString org, QWidget *parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("scorecardPage"));
    auto *page = new QVBoxLayout(this);
    auto *toolbar = new QHBoxLayout;
    // Each picker goes under its title, which also names it to assistive technology.
    const auto titled = [this, toolbar](const QString &title, QWidget *picker) {
        toolbar->addWidget(kit::label(title, TextStyle::Body, ThemeColor::TextSecondary, this));
        picker->setAccessibleName(title);
        toolbar->addWidget(picker);
    };
    m_cadence = new QTabBar(this);
    for (ScorecardCadence c : allScorecardCadences)
        m_cadence->addTab(cadenceTitle(c));
    titled(QStringLiteral("Cadence"), m_cadence);
    m_cadence->setToolTip(QStringLiteral("Each cadence has its own measurables and targets"));
    m_range = new QComboBox(this);
    m_range->setToolTip(QStringLiteral("How far back. All time goes back to the org's first issue, which takes a "
                                       "while to fetch the first time."));
    titled(QStringLiteral("Range"), m_range);
    m_grouping = new QComboBox(this);
    for (scorecard::Grouping g : {scorecard::Grouping::Team, scorecard::Grouping::Owner, scorecard::Grouping::None})
        m_grouping->addItem(scorecard::groupingText(g), int(g));
    titled(QStringLiteral("Group by"), m_grouping);
    toolbar->addStretch(1);
    auto *add = new QPushButton(Symbols::icon(QStringLiteral("plus")), QStringLiteral("Add Measurable"), this);
    add->setObjectName(QStringLiteral("addMeasurable"));
    m_add = add;
    connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    toolbar->addWidget(add);
    page->addLayout(toolbar);

    m_body = new QStackedWidget(this);
    m_emptyTitle = kit::label(QString(), TextStyle::Title2, ThemeColor::TextPrimary);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyDetail = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary)->wrapping();
    m_emptyDetail->setAlignment(Qt::AlignCenter);
    auto *emptyAdd = new QPushButton(QStringLiteral("Add Measurable"));
    connect(emptyAdd, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    m_body->addWidget(kit::emptyState(m_body, QStringLiteral("target"), {m_emptyTitle, m_emptyDetail, emptyAdd}));
    auto *scroll = new QScrollArea(m_body);
    scroll->setWidgetResizable(true);
    auto *tables = new QWidget(scroll);
    auto *tablesColumn = new QVBoxLayout(tables);
    tablesColumn->setContentsMargins(20, 20, 20, 20);
    tablesColumn->setSpacing(28);
    m_sections = new QVBoxLayout;
    m_sections->setSpacing(28);
    tablesColumn->addLayout(m_sections);
    m_note = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, tables)->wrapping();
    m_note->setObjectName(QStringLiteral("historyNote"));
    tablesColumn->addWidget(m_note);
    tablesColumn->addStretch(1);
    scroll->setWidget(tables);
    m_body->addWidget(scroll);
    page->addWidget(m_body, 1);

    connect(m_cadence, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_updatingControls)
            setCadence(allScorecardCadences[std::size_t(index)]);
    });
    connect(m_range, &QComboBox::activated, this, [this] { setRange(m_range->currentData().toInt()); });
    connect(m_grouping, &QComboBox::activated, this,
            [this] { setGrouping(scorecard::Grouping(m_grouping->currentData().toInt())); });
    // The stores change mostly while another page is in front: hidden, the page waits until it is
    // shown; shown, it reads each change at once (what the user just did on it shows at once).
    auto *soon = new ShownRebuild(this, [this] { rebuild(); }, ShownRebuild::WhileShown::atOnce);
    m_stores.configs.follow<HarnessSettings, AuthoringSettings, GoalSettings, RecapSettings,
        ScorecardSettings, RepoProjectSettings, IssueWorkflowSettings, InvestmentSettings, WorkWeekSettings>(
        soon, [this, soon](const QString &changed) {
            if (changed == m_org)
                soon->request();
        });
    connect(&m_stores.metrics, &MetricsStore::historyChanged, soon, [this, soon](const QString &login) {
        if (login == m_org || login.isEmpty())
            soon->request();
    });
    connect(&m_stores.metrics, &MetricsStore::syncingChanged, this, [this] {
        if (const auto note = scorecard::historyNote(m_data ? m_data->periodList() : QList<scorecard::Period>{},
                                                     m_stores.metrics.history(m_org),
                                                     m_stores.metrics.syncing().contains(m_org)))
            m_note->setText(*note);
    });
    connect(&m_stores.orgs, &OrgStore::snapshotChanged, soon, [this, soon](const QString &login) {
        if (login == m_org || login.isEmpty())
            soon->request();
    });
    connect(&m_stores.issues, &IssueStore::earliestChanged, soon, [this, soon](const QString &login) {
        if (login == m_org)
            soon->request();
    });
    connect(&m_stores.hidden, &HiddenStore::keysChanged, soon, &ShownRebuild::request);
    rebuild();
}

ScorecardPage::~ScorecardPage()
{
    m_syncToken.cancel();
}

ScorecardCadence ScorecardPage::cadence() const
{
    return scorecard::cadenceFromText(cadenceSetting.get(m_stores.preferences));
}

void ScorecardPage::setCadence(ScorecardCadence cadence)
{
    cadenceSetting.set(rawText(cadence), m_stores.preferences);
    rebuild();
}

int ScorecardPage::range() const
{
    return scorecard::readRange(rangesSetting.get(m_stores.preferences), cadence());
}

void ScorecardPage::setRange(int count)
{
    rangesSetting.set(scorecard::writeRange(rangesSetting.get(m_stores.preferences), cadence(), count), m_stores.preferences);
    rebuild();
}

scorecard::Grouping ScorecardPage::grouping() const
{
    return scorecard::groupingFromText(groupingSetting.get(m_stores.preferences));
}

void ScorecardPage::setGrouping(scorecard::Grouping grouping)
{
    groupingSetting.set(scorecard::groupingText(grouping), m_stores.preferences);
    rebuild();
}

QStringList ScorecardPage::cadenceSegments() const
{
    QStringList out;
    for (int i = 0; i < m_cadence->count(); ++i)
        out.append(m_cadence->tabText(i));
    return out;
}

bool ScorecardPage::showsEmptyState() const
{
    return m_body->currentIndex() == 0;
}

QString ScorecardPage::emptyTitle() const
{
    return m_emptyTitle->text();
}

QStringList ScorecardPage::sectionTitles() const
{
    return m_sectionTitles;
}

QString ScorecardPage::historyNote() const
{
    return m_note->isHidden() ? QString() : m_note->text();
}

void ScorecardPage::rebuild()
{
    ++m_computations;
    const OrgConfig config = m_stores.configs.config(m_org);
    const QList<Measurable> all = metricssettings::scorecardMeasurables(config);
    const ScorecardCadence shownCadence = cadence();
    QList<Measurable> shown;
    for (const Measurable &m : all)
        if (m.cadence == shownCadence)
            shown.append(m);
    const int count = range();
    const bool computed = std::any_of(shown.cbegin(), shown.cend(), [](const Measurable &m) { return m.metric.has_value(); });
    const MetricsHistory *history = m_stores.metrics.history(m_org);
    const std::optional<QDateTime> start = scorecard::dataStart(
        shown, m_stores.issues.earliestIssueDate(m_org), history ? std::optional(history->coveredFrom) : std::nullopt);
    const QDateTime now = QDateTime::currentDateTime();
    QList<scorecard::Period> periods = scorecard::periods(count, start, now, shownCadence);
    const OrgSnapshot *snapshot = m_stores.orgs.snapshot(m_org);
    const QList<Team> teams = snapshot ? snapshot->teams : QList<Team>{};
    const QList<Person> members = snapshot ? snapshot->members : QList<Person>{};

    m_add->setToolTip(QStringLiteral("Something to track each ") + cadenceNoun(shownCadence)
                      + QStringLiteral(": a delivery number or one you enter"));
    m_updatingControls = true;
    for (int i = 0; i < int(allScorecardCadences.size()); ++i)
        m_cadence->setTabText(i, scorecard::cadenceSegment(allScorecardCadences[std::size_t(i)], all));
    m_cadence->setCurrentIndex(int(shownCadence));
    m_range->clear();
    for (int choice : scorecard::rangeChoices(shownCadence))
        m_range->addItem(scorecard::rangeLabel(shownCadence, choice), choice);
    m_range->setCurrentIndex(m_range->findData(count));
    m_grouping->setCurrentIndex(m_grouping->findData(int(grouping())));
    m_updatingControls = false;

    // Later: the change may come from a row's menu, still open in its table's handler.
    while (QLayoutItem *item = m_sections->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_models.clear();
    m_sectionTitles.clear();
    if (shown.isEmpty()) {
        m_data.reset();
        m_body->setCurrentIndex(0);
        m_emptyTitle->setText(QStringLiteral("No ") + cadenceTitle(shownCadence).toLower() + QStringLiteral(" measurables"));
        m_emptyDetail->setText(QStringLiteral("Add what the team looks at each ") + cadenceNoun(shownCadence)
                               + QStringLiteral(": one of Dovrin's delivery numbers with a target, or one you enter "
                                                "yourself, like costs."));
        startSync();
        return;
    }
    m_body->setCurrentIndex(1);
    m_data = std::make_unique<scorecard::Data>(history, periods, config, m_stores.hidden.keys(), teams);
    for (const scorecard::Section &section :
         scorecard::sections(shown, grouping(), orgDisplayName(m_stores.orgs, m_org), teams, members)) {
        auto *block = new QWidget;
        auto *column = new QVBoxLayout(block);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        auto *heading = new QHBoxLayout;
        heading->setSpacing(8);
        auto *symbol = new QLabel(block);
        symbol->setPixmap(Symbols::pixmap(section.symbol, theme::color(ThemeColor::TextSecondary), QSize(16, 16),
                                          devicePixelRatioF()));
        heading->addWidget(symbol);
        auto *title = kit::label(section.title, TextStyle::Title3, ThemeColor::TextPrimary, block);
        title->setFont(theme::font(TextStyle::Title3, QFont::DemiBold));
        heading->addWidget(title);
        heading->addStretch(1);
        column->addLayout(heading);
        auto *model = new ScorecardTableModel(block);
        QList<ScorecardTableModel::Row> rows;
        for (const Measurable &m : section.measurables)
            rows.append({m, m_data->cells(m, now), scorecard::rowTeamName(m, grouping(), teams)});
        model->setRows(std::move(rows), periods, shownCadence);
        auto *table = new QTableView(block);
        table->setModel(model);
        table->setItemDelegateForColumn(0, new MeasurableNameDelegate(table));
        table->setFrameShape(QFrame::NoFrame);
        table->setShowGrid(false);
        table->horizontalHeader()->setHighlightSections(false);
        table->verticalHeader()->hide();
        table->setSelectionMode(QAbstractItemView::NoSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setColumnWidth(0, 250);
        table->setColumnWidth(1, 100);
        table->setColumnWidth(2, 70);
        for (int c = ScorecardTableModel::fixedColumns; c < model->columnCount(); ++c)
            table->setColumnWidth(c, 86);
        table->verticalHeader()->setDefaultSectionSize(48);
        table->horizontalHeader()->setMinimumHeight(40);
        // As tall as its rows: the page scrolls, not each table.
        table->setFixedHeight(48 * int(section.measurables.size()) + 44 + table->horizontalScrollBar()->sizeHint().height());
        table->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(table, &QTableView::customContextMenuRequested, this,
                [this, model, table](const QPoint &at) { showContextMenu(model, table, at); });
        connect(table, &QTableView::clicked, this,
                [this, model, table](const QModelIndex &index) { cellClicked(model, table, index); });
        table->setMouseTracking(true);
        connect(table, &QTableView::entered, model, &ScorecardTableModel::setHovered);
        // The names stay beside the periods while the table scrolls sideways.
        kit::freezeFirstColumn(table);
        column->addWidget(table);
        m_sections->addWidget(block);
        m_models.append(model);
        m_sectionTitles.append(section.title);
    }
    const std::optional<QString> note
        = computed ? scorecard::historyNote(periods, history, m_stores.metrics.syncing().contains(m_org)) : std::nullopt;
    m_note->setVisible(note.has_value());
    m_note->setText(note.value_or(QString()));
    startSync();
}

void ScorecardPage::startSync()
{
    const OrgConfig config = m_stores.configs.config(m_org);
    const QList<Measurable> all = metricssettings::scorecardMeasurables(config);
    const ScorecardCadence shownCadence = cadence();
    const bool computed = std::any_of(all.cbegin(), all.cend(), [shownCadence](const Measurable &m) {
        return m.cadence == shownCadence && m.metric.has_value();
    });
    const int count = range();
    const QString key = m_org + QLatin1Char(' ') + rawText(shownCadence) + QLatin1Char(' ') + QString::number(count)
                        + (computed ? QStringLiteral(" true") : QStringLiteral(" false"));
    if (key == m_syncKey)
        return;
    m_syncKey = key;
    m_syncToken.cancel();
    m_syncToken = CancellationToken();
    if (!computed)
        return;
    const QDateTime oldest = m_data && !m_data->periodList().isEmpty() ? m_data->periodList().constLast().start
                                                                        : QDateTime::currentDateTime();
    auto run = [](MetricsStore &metrics, IssueStore &issues, QString org, int range, QDateTime fallback,
                  CancellationToken token) -> QCoro::Task<> {
        QDateTime from = fallback;
        if (range == 0) {
            auto probing = issues.fetchEarliestIssueDate(org, token);
            co_await std::move(probing);
            if (token.isCancelled())
                co_return;
            from = issues.earliestIssueDate(org).value_or(fallback);
        }
        auto syncing = metrics.sync(org, scorecard::syncDays(from, QDateTime::currentDateTime()), false, token);
        co_await std::move(syncing);
    };
    async::detach(run(m_stores.metrics, m_stores.issues, m_org, count, oldest, m_syncToken), lcInsights(),
                  QStringLiteral("syncing the scorecard's merged pull requests"));
}

void ScorecardPage::openEditor(const std::optional<Measurable> &measurable)
{
    auto *editor = new MeasurableEditor(m_stores.configs, m_stores.orgs, m_org, measurable,
                                        measurable ? measurable->cadence : cadence(), this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
}

void ScorecardPage::duplicate(const Measurable &measurable)
{
    metricssettings::updateScorecard(m_stores.configs, m_org,
                                     [&measurable](QList<Measurable> &list) { scorecard::duplicate(list, measurable); });
}

void ScorecardPage::remove(const Measurable &measurable, bool confirmed)
{
    // Deleting drops the measurable and every value typed for it, so the row asks as the editor does.
    if (!confirmed) {
        const std::unique_ptr<QMessageBox> ask(MeasurableEditor::deleteQuestion(measurable, m_org, this));
        ask->exec();
        if (!ask->clickedButton() || ask->clickedButton() == ask->button(QMessageBox::Cancel))
            return;
    }
    const QUuid id = measurable.id;
    metricssettings::updateScorecard(m_stores.configs, m_org, [&id](QList<Measurable> &list) { scorecard::remove(list, id); });
}

void ScorecardPage::enterValue(const Measurable &measurable, const scorecard::Period &period, std::optional<double> value)
{
    const QUuid id = measurable.id;
    metricssettings::updateScorecard(m_stores.configs, m_org, [&](QList<Measurable> &list) {
        scorecard::setValue(list, id, period.start, value);
    });
}

void ScorecardPage::showContextMenu(ScorecardTableModel *model, QTableView *table, const QPoint &at)
{
    const QModelIndex index = table->indexAt(at);
    if (!index.isValid())
        return;
    const Measurable measurable = model->rows().at(index.row()).measurable;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Edit"), this, [this, measurable] { openEditor(measurable); });
    menu.addAction(QStringLiteral("Duplicate"), this, [this, measurable] { duplicate(measurable); });
    // Deleted at once, without asking: the menu marks it as the one that destroys.
    kit::addDestructiveAction(&menu, QStringLiteral("Delete"), this, [this, measurable] { remove(measurable); });
    menu.exec(table->viewport()->mapToGlobal(at));
}

void ScorecardPage::cellClicked(ScorecardTableModel *model, QTableView *table, const QModelIndex &index)
{
    const ScorecardTableModel::Row row = model->rows().at(index.row());
    if (index.column() == 0) {
        openEditor(row.measurable);
        return;
    }
    const int period = index.column() - ScorecardTableModel::fixedColumns;
    if (period < 0 || row.measurable.metric || period >= model->periods().size())
        return;
    const scorecard::Period chosen = model->periods().at(period);
    if (m_entry)
        m_entry->close();
    m_entry = new ScorecardEntryPopover(scorecard::entryTitle(row.measurable, chosen), scorecard::unitLabel(row.measurable),
                                        row.cells.value(period).value, this);
    const Measurable measurable = row.measurable;
    connect(m_entry, &ScorecardEntryPopover::saved, this,
            [this, measurable, chosen](std::optional<double> value) { enterValue(measurable, chosen, value); });
    // Anchored under the cell.
    const QRect cell = table->visualRect(index);
    m_entry->showAt(QRect(table->viewport()->mapToGlobal(cell.topLeft()), cell.size()));
}

namespace scorecardpage {

void registerPage(Shell &shell)
{
    shell.pages().add({scorecardPageId, [&shell](const PageEnvironment &environment, QWidget *parent) -> QWidget * {
                           return new ScorecardPage({shell.get<OrgConfigStore>(), shell.get<OrgStore>(),
                                                     shell.get<MetricsStore>(), shell.get<IssueStore>(),
                                                     shell.get<HiddenStore>(), shell.get<Preferences>()},
                                                    environment.org, parent);
                       }});
}

} // namespace scorecardpage
