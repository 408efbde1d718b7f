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
#include "ui/ChartPalette.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/ShownRebuild.h"

#include <QCollator>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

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

std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

// --- The entry popover -------------------------------------------------------------------------

ScorecardEntryPopover::ScorecardEntryPopover(const QString &title, const QString &unit, std::optional<double> current,
                                             QWidget *parent)
    : QFrame(parent, Qt::Popup)
    , m_current(current)
{
    setObjectName(QStringLiteral("scorecardEntry"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(280);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);
    m_title = kit::label(title, TextStyle::Headline, ThemeColor::TextPrimary, this)->wrapping();
    stack->addWidget(m_title);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Value"));
    m_field->setFixedWidth(140);
    if (current)
        m_field->setText(QLocale().toString(*current, 'g', 15));
    line->addWidget(m_field);
    m_unit = kit::label(unit, TextStyle::Body, ThemeColor::TextSecondary, this);
    line->addWidget(m_unit);
    line->addStretch(1);
    stack->addLayout(line);
    auto *buttons = new QHBoxLayout;
    if (current) {
        m_clear = new QPushButton(QStringLiteral("Clear"), this);
        kit::setTextStyle(m_clear, TextStyle::Body, ThemeColor::Red);
        connect(m_clear, &QPushButton::clicked, this, &ScorecardEntryPopover::clear);
        buttons->addWidget(m_clear);
    }
    buttons->addStretch(1);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, &ScorecardEntryPopover::save);
    buttons->addWidget(m_save);
    stack->addLayout(buttons);
    connect(m_field, &QLineEdit::returnPressed, this, &ScorecardEntryPopover::save);
}

void ScorecardEntryPopover::showAt(const QPoint &globalTopLeft)
{
    adjustSize();
    move(globalTopLeft);
    show();
    m_field->setFocus(Qt::PopupFocusReason);
    m_field->selectAll();
}

QString ScorecardEntryPopover::title() const
{
    return m_title->text();
}

QString ScorecardEntryPopover::unit() const
{
    return m_unit->text();
}

std::optional<double> ScorecardEntryPopover::draft() const
{
    const QString text = m_field->text().trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale().toDouble(text, &ok);
    // A text that reads as no number leaves the value as it was rather than clearing it.
    return ok ? std::optional(value) : m_current;
}

void ScorecardEntryPopover::save()
{
    const std::optional<double> value = draft();
    Q_EMIT saved(value);
    close();
}

void ScorecardEntryPopover::clear()
{
    m_field->clear();
    save();
}

// --- The name column ---------------------------------------------------------------------------

void MeasurableNameDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The row's background as the view draws it, without the text.
    base.text.clear();
    base.icon = QIcon();
    const QWidget *widget = option.widget;
    (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
    const QString name = index.data(ScorecardTableModel::NameRole).toString();
    const QString subtitle = index.data(ScorecardTableModel::SubtitleRole).toString();
    const bool byHand = index.data(ScorecardTableModel::ByHandRole).toBool();
    const QRect area = option.rect.adjusted(14, 0, -6, 0);
    const QFont nameFont = theme::font(TextStyle::Callout);
    const QFont subtitleFont = theme::font(TextStyle::Caption);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics subtitleMetrics(subtitleFont);
    const int height = nameMetrics.height() + 2 + subtitleMetrics.height();
    const int top = area.top() + (area.height() - height) / 2;
    painter->save();
    painter->setFont(nameFont);
    painter->setPen(theme::color(ThemeColor::TextPrimary));
    const int pencil = byHand ? 6 + subtitleMetrics.height() : 0;
    const QString shownName = nameMetrics.elidedText(name, Qt::ElideRight, std::max(0, area.width() - pencil));
    painter->drawText(QRect(area.left(), top, area.width(), nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, shownName);
    if (byHand) {
        // Entered by hand: a pencil after the name.
        const int side = subtitleMetrics.height() - 2;
        const int x = area.left() + nameMetrics.horizontalAdvance(shownName) + 6;
        painter->drawPixmap(QPoint(x, top + (nameMetrics.height() - side) / 2),
                            Symbols::pixmap(QStringLiteral("pencil"), theme::color(ThemeColor::TextSecondary),
                                            QSize(side, side), widget ? widget->devicePixelRatioF() : 1.0));
    }
    painter->setFont(subtitleFont);
    painter->setPen(theme::color(ThemeColor::TextSecondary));
    painter->drawText(QRect(area.left(), top + nameMetrics.height() + 2, area.width(), subtitleMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, subtitleMetrics.elidedText(subtitle, Qt::ElideRight, area.width()));
    painter->restore();
}

bool MeasurableNameDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    const QRect area = option.rect.adjusted(14, 0, -6, 0);
    const QFont nameFont = theme::font(TextStyle::Callout);
    const QFontMetrics nameMetrics(nameFont);
    if (index.data(ScorecardTableModel::ByHandRole).toBool()) {
        const int side = QFontMetrics(theme::font(TextStyle::Caption)).height() - 2;
        const int x = area.left() + nameMetrics.horizontalAdvance(index.data(ScorecardTableModel::NameRole).toString()) + 6;
        if (QRect(x, area.top(), side, area.height()).contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Entered by hand"), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// --- The table model ---------------------------------------------------------------------------

ScorecardTableModel::ScorecardTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ScorecardTableModel::setRows(QList<Row> rows, QList<scorecard::Period> periods, ScorecardCadence cadence)
{
    beginResetModel();
    m_rows = std::move(rows);
    m_periods = std::move(periods);
    m_cadence = cadence;
    m_shown.clear();
    for (const Row &row : m_rows) {
        QList<Shown> cells;
        const Measurable &m = row.measurable;
        for (qsizetype i = 0; i < row.cells.size(); ++i) {
            const scorecard::Cell &cell = row.cells[i];
            const bool current = i == 0;
            if (m.metric) {
                cells.append({scorecard::metricCellText(m, cell), scorecard::metricCellTooltip(m, cell, current),
                              cell.value ? scorecard::isOnTarget(m, *cell.value, cell.share) : std::nullopt});
            } else {
                cells.append({cell.value ? scorecard::formatValue(m, *cell.value) : QStringLiteral("N/A"),
                              scorecard::manualCellHelp(m, cell),
                              cell.value ? scorecard::isOnTarget(m, *cell.value, 1) : std::nullopt});
            }
        }
        m_shown.append(cells);
    }
    endResetModel();
}

void ScorecardTableModel::setHovered(const QModelIndex &index)
{
    const QModelIndex before = m_hovered;
    m_hovered = index;
    if (before.isValid())
        Q_EMIT dataChanged(before, before);
    if (index.isValid())
        Q_EMIT dataChanged(index, index);
}

int ScorecardTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ScorecardTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : fixedColumns + int(m_periods.size());
}

QVariant ScorecardTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows[index.row()];
    const int column = index.column();
    if (column < fixedColumns) {
        const Measurable &m = row.measurable;
        if (role == Qt::DisplayRole) {
            if (column == 0)
                return m.name + QLatin1Char('\n') + scorecard::subtitle(m, row.teamName);
            if (column == 1)
                return scorecard::targetText(m).value_or(QStringLiteral("No target"));
            return scorecard::hits(m, row.cells);
        }
        if (role == Qt::ToolTipRole && column == 0)
            return m.notes.value_or(QStringLiteral("Edit this measurable"));
        if (column == 0 && role == NameRole)
            return m.name;
        if (column == 0 && role == SubtitleRole)
            return scorecard::subtitle(m, row.teamName);
        if (column == 0 && role == ByHandRole)
            return !m.metric.has_value();
        if (role == Qt::TextAlignmentRole)
            return int((column == 2 ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        if (role == Qt::ForegroundRole && (column == 2 || (column == 1 && !m.target)))
            return theme::color(ThemeColor::TextSecondary);
        return {};
    }
    const int period = column - fixedColumns;
    if (period >= m_shown[index.row()].size())
        return {};
    const Shown &shown = m_shown[index.row()][period];
    const bool adding = !row.measurable.metric && !row.cells.value(period).value && index == m_hovered;
    switch (role) {
    case Qt::DisplayRole: return adding ? QStringLiteral("Add") : shown.text;
    case Qt::ToolTipRole: return shown.tooltip;
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case Qt::ForegroundRole:
        if (adding)
            return theme::color(ThemeColor::Accent);
        return shown.status == true ? chart::green() : shown.status == false ? chart::red() : theme::color(ThemeColor::TextSecondary);
    case Qt::FontRole: return theme::font(TextStyle::Callout, shown.status ? QFont::DemiBold : QFont::Normal);
    case Qt::BackgroundRole:
        if (period == 0) {
            QColor tint = theme::color(ThemeColor::TextSecondary);
            tint.setAlphaF(0.1);
            return tint;
        }
        return {};
    default: return {};
    }
}

QVariant ScorecardTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        if (section == 0)
            return QStringLiteral("NAME");
        if (section == 1)
            return QStringLiteral("TARGET");
        if (section == 2)
            return QStringLiteral("HIT");
        if (section - fixedColumns < m_periods.size())
            return scorecard::periodLabel(m_cadence, m_periods[section - fixedColumns]);
    }
    if (role == Qt::TextAlignmentRole)
        return int((section < 2 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    if (role == Qt::FontRole)
        return theme::font(TextStyle::Caption, QFont::DemiBold);
    if (role == Qt::ForegroundRole)
        return theme::color(ThemeColor::TextSecondary);
    if (role == Qt::ToolTipRole) {
        if (section == 2)
            return QStringLiteral("Whole periods on target, of those measured");
        if (section == fixedColumns)
            return QStringLiteral("So far");
    }
    return {};
}

// --- The editor ---------------------------------------------------------------------------------

MeasurableEditor::MeasurableEditor(OrgConfigStore &configs, OrgStore &orgs, QString org,
                                   std::optional<Measurable> measurable, ScorecardCadence cadence, QWidget *parent)
    : QDialog(parent)
    , m_configs(configs)
    , m_org(std::move(org))
    , m_editing(measurable.has_value())
    , m_draft(measurable.value_or(scorecard::blank(cadence)))
{
    setObjectName(QStringLiteral("measurableEditor"));
    setMinimumSize(480, 520);
    auto *page = new QVBoxLayout(this);
    auto *what = new QGroupBox(this);
    auto *whatForm = new QFormLayout(what);
    m_whatForm = whatForm;
    m_metric = new QComboBox(what);
    m_metric->addItem(QStringLiteral("A number entered by hand"), -1);
    m_metric->insertSeparator(1);
    for (ScorecardMetric metric : allScorecardMetrics)
        m_metric->addItem(metricTitle(metric), int(metric));
    whatForm->addRow(QStringLiteral("Measures"), m_metric);
    m_name = new QLineEdit(m_draft.name, what);
    whatForm->addRow(QStringLiteral("Name"), m_name);
    m_cadence = new QComboBox(what);
    for (ScorecardCadence c : allScorecardCadences) {
        QString noun = cadenceNoun(c);
        noun[0] = noun[0].toUpper();
        m_cadence->addItem(noun, int(c));
    }
    whatForm->addRow(QStringLiteral("Every"), m_cadence);
    m_unit = new QComboBox(what);
    for (MeasurableUnit unit : allMeasurableUnits)
        m_unit->addItem(unitTitle(unit), int(unit));
    whatForm->addRow(QStringLiteral("Unit"), m_unit);
    m_currency = new QLineEdit(m_draft.currency.value_or(QString()), what);
    m_currency->setPlaceholderText(scorecard::localCurrency());
    whatForm->addRow(QStringLiteral("Currency"), m_currency);
    m_footer = settingsNote(what);
    whatForm->addRow(m_footer);
    page->addWidget(what);

    auto *target = new QGroupBox(QStringLiteral("Target"), this);
    auto *targetForm = new QFormLayout(target);
    m_comparison = new QComboBox(target);
    m_comparison->addItem(QStringLiteral("At least"), int(MeasurableComparison::AtLeast));
    m_comparison->addItem(QStringLiteral("At most"), int(MeasurableComparison::AtMost));
    targetForm->addRow(QStringLiteral("Target"), m_comparison);
    auto *valueRow = new QHBoxLayout;
    m_target = new QLineEdit(target);
    m_target->setPlaceholderText(QStringLiteral("None"));
    if (m_draft.target)
        m_target->setText(QLocale().toString(*m_draft.target));
    valueRow->addWidget(m_target);
    m_unitLabel = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, target);
    valueRow->addWidget(m_unitLabel);
    targetForm->addRow(QStringLiteral("Value"), valueRow);
    m_throughputNote = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, target)->wrapping();
    targetForm->addRow(m_throughputNote);
    page->addWidget(target);

    auto *who = new QGroupBox(QStringLiteral("Who"), this);
    auto *whoForm = new QFormLayout(who);
    m_team = new QComboBox(who);
    m_team->addItem(QStringLiteral("The whole org"), QString());
    m_owner = new QComboBox(who);
    m_owner->addItem(QStringLiteral("No one"), QString());
    if (const OrgSnapshot *snapshot = orgs.snapshot(m_org)) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QList<Team> teams = snapshot->teams;
        std::stable_sort(teams.begin(), teams.end(), [&](const Team &a, const Team &b) { return collator.compare(a.name, b.name) < 0; });
        if (!teams.isEmpty())
            m_team->insertSeparator(1);
        for (const Team &team : teams)
            m_team->addItem(team.name, team.slug);
        QList<Person> people = snapshot->members;
        const auto shown = [](const Person &p) { return p.name && !p.name->isEmpty() ? *p.name : p.login; };
        std::stable_sort(people.begin(), people.end(), [&](const Person &a, const Person &b) { return collator.compare(shown(a), shown(b)) < 0; });
        if (!people.isEmpty())
            m_owner->insertSeparator(1);
        for (const Person &person : people)
            m_owner->addItem(shown(person), person.login);
    }
    // A slug or login the lists no longer hold stays, and is stored again.
    for (auto [box, value] : {std::pair{m_team, m_draft.team}, std::pair{m_owner, m_draft.owner}}) {
        if (!value)
            continue;
        if (box->findData(*value) < 0)
            box->addItem(*value, *value);
        box->setCurrentIndex(box->findData(*value));
    }
    whoForm->addRow(QStringLiteral("Team"), m_team);
    whoForm->addRow(QStringLiteral("Owner"), m_owner);
    page->addWidget(who);

    auto *notesBox = new QGroupBox(QStringLiteral("Notes"), this);
    auto *notesLayout = new QVBoxLayout(notesBox);
    m_notes = new QPlainTextEdit(m_draft.notes.value_or(QString()), notesBox);
    m_notes->setPlaceholderText(QStringLiteral("Where the number comes from, what good looks like"));
    m_notes->setMaximumHeight(90);
    notesLayout->addWidget(m_notes);
    page->addWidget(notesBox);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    if (m_editing) {
        auto *remove = new QPushButton(QStringLiteral("Delete"), this);
        connect(remove, &QPushButton::clicked, this, [this] { deleteMeasurable(); });
        buttons->addWidget(remove);
    }
    buttons->addStretch(1);
    m_confirm = new QPushButton(m_editing ? QStringLiteral("Save") : QStringLiteral("Add"), this);
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &MeasurableEditor::save);
    buttons->addWidget(m_confirm);
    page->addLayout(buttons);

    m_metric->setCurrentIndex(m_draft.metric ? m_metric->findData(int(*m_draft.metric)) : 0);
    m_cadence->setCurrentIndex(m_cadence->findData(int(m_draft.cadence)));
    m_unit->setCurrentIndex(m_unit->findData(int(m_draft.unit)));
    m_comparison->setCurrentIndex(m_comparison->findData(int(m_draft.comparison)));

    connect(m_metric, &QComboBox::activated, this, [this] {
        const int data = m_metric->currentData().toInt();
        chooseMetric(data < 0 ? std::nullopt : std::optional(ScorecardMetric(data)));
    });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) { setName(text); });
    connect(m_cadence, &QComboBox::activated, this, [this] {
        m_draft.cadence = ScorecardCadence(m_cadence->currentData().toInt());
        refresh();
    });
    connect(m_unit, &QComboBox::activated, this, [this] {
        m_draft.unit = MeasurableUnit(m_unit->currentData().toInt());
        refresh();
    });
    connect(m_currency, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString code = text.trimmed().toUpper();
        m_draft.currency = code.isEmpty() ? std::nullopt : std::optional(code);
        refresh();
    });
    connect(m_comparison, &QComboBox::activated, this,
            [this] { m_draft.comparison = MeasurableComparison(m_comparison->currentData().toInt()); });
    connect(m_target, &QLineEdit::textEdited, this, [this](const QString &text) { setTarget(text); });
    connect(m_team, &QComboBox::activated, this, [this] {
        const QString slug = m_team->currentData().toString();
        m_draft.team = slug.isEmpty() ? std::nullopt : std::optional(slug);
        refresh();
    });
    connect(m_owner, &QComboBox::activated, this, [this] {
        const QString login = m_owner->currentData().toString();
        m_draft.owner = login.isEmpty() ? std::nullopt : std::optional(login);
    });
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_notes->toPlainText();
        m_draft.notes = text.isEmpty() ? std::nullopt : std::optional(text);
    });
    refresh();
}

QLabel *MeasurableEditor::settingsNote(QWidget *parent)
{
    return kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, parent)->wrapping();
}

void MeasurableEditor::chooseMetric(std::optional<ScorecardMetric> metric)
{
    scorecard::chooseMetric(m_draft, metric);
    m_name->setText(m_draft.name);
    m_metric->setCurrentIndex(metric ? m_metric->findData(int(*metric)) : 0);
    m_comparison->setCurrentIndex(m_comparison->findData(int(m_draft.comparison)));
    refresh();
}

void MeasurableEditor::setName(const QString &name)
{
    m_draft.name = name;
    if (m_name->text() != name)
        m_name->setText(name);
    refresh();
}

void MeasurableEditor::setTarget(const QString &text)
{
    if (text.trimmed().isEmpty())
        m_draft.target.reset();
    else if (const std::optional<double> value = parseNumber(text))
        m_draft.target = value;
}

bool MeasurableEditor::canSave() const
{
    return !scorecard::savedName(m_draft).isEmpty();
}

void MeasurableEditor::save()
{
    if (!canSave())
        return;
    const Measurable draft = m_draft;
    metricssettings::updateScorecard(m_configs, m_org, [&draft](QList<Measurable> &list) { scorecard::save(list, draft); });
    accept();
}

void MeasurableEditor::deleteMeasurable(bool confirmed)
{
    if (!confirmed) {
        QMessageBox ask(QMessageBox::Warning, QStringLiteral("Delete ") + m_draft.name + QLatin1Char('?'),
                        scorecard::deleteMessage(m_draft, m_org), QMessageBox::Cancel, this);
        QPushButton *remove = kit::addDestructiveButton(&ask, QStringLiteral("Delete Measurable"));
        ask.exec();
        if (ask.clickedButton() != remove)
            return;
    }
    const QUuid id = m_draft.id;
    metricssettings::updateScorecard(m_configs, m_org, [&id](QList<Measurable> &list) { scorecard::remove(list, id); });
    accept();
}

QString MeasurableEditor::footerText() const
{
    return m_footer->text();
}

QString MeasurableEditor::targetUnitText() const
{
    return m_unitLabel->text();
}

void MeasurableEditor::refresh()
{
    const bool byHand = !m_draft.metric;
    m_name->setPlaceholderText(byHand ? QStringLiteral("AWS costs") : metricTitle(*m_draft.metric));
    // The whole row goes, its label with it, not the field alone.
    m_whatForm->setRowVisible(m_unit, byHand);
    m_whatForm->setRowVisible(m_currency, byHand && m_draft.unit == MeasurableUnit::Currency);
    const QString noun = cadenceNoun(m_draft.cadence);
    m_footer->setText(byHand ? QStringLiteral("You enter it each ") + noun
                                   + QStringLiteral(" in its cell on the scorecard: costs, incidents, NPS, anything "
                                                    "Dovrin can't see.")
                             : metricDetail(*m_draft.metric) + QStringLiteral(", worked out from merged PRs each ") + noun
                                   + (m_draft.team ? QStringLiteral(" for the team's people") : QString())
                                   + QLatin1Char('.'));
    m_unitLabel->setText(scorecard::targetUnit(m_draft));
    m_throughputNote->setVisible(m_draft.metric == ScorecardMetric::Throughput);
    m_throughputNote->setText(QStringLiteral("A ") + noun
                              + QStringLiteral(" under way is held to its share of the target so far."));
    m_confirm->setEnabled(canSave());
}

// --- The page -----------------------------------------------------------------------------------

ScorecardPage::ScorecardPage(Stores stores, QString org, QWidget *parent)
    : QWidget(parent)
    , m_stores(stores)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("scorecardPage"));
    auto *page = new QVBoxLayout(this);
    auto *toolbar = new QHBoxLayout;
    m_cadence = new QTabBar(this);
    m_cadence->setToolTip(QStringLiteral("Each cadence has its own measurables and targets"));
    for (ScorecardCadence c : allScorecardCadences)
        m_cadence->addTab(cadenceTitle(c));
    toolbar->addWidget(m_cadence);
    m_cadence->setToolTip(QStringLiteral("Each cadence has its own measurables and targets"));
    m_range = new QComboBox(this);
    m_range->setToolTip(QStringLiteral("How far back. All time goes back to the org's first issue, which takes a "
                                       "while to fetch the first time."));
    toolbar->addWidget(m_range);
    m_grouping = new QComboBox(this);
    for (scorecard::Grouping g : {scorecard::Grouping::Team, scorecard::Grouping::Owner, scorecard::Grouping::None})
        m_grouping->addItem(scorecard::groupingText(g), int(g));
    toolbar->addWidget(kit::label(QStringLiteral("Group by"), TextStyle::Body, ThemeColor::TextSecondary, this));
    toolbar->addWidget(m_grouping);
    toolbar->addStretch(1);
    auto *add = new QPushButton(Symbols::icon(QStringLiteral("plus")), QStringLiteral("Add Measurable"), this);
    add->setObjectName(QStringLiteral("addMeasurable"));
    m_add = add;
    connect(add, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    toolbar->addWidget(add);
    page->addLayout(toolbar);

    m_body = new QStackedWidget(this);
    auto *empty = new QWidget(m_body);
    auto *emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    m_emptyTitle = kit::label(QString(), TextStyle::Title2, ThemeColor::TextPrimary, empty);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyTitle);
    m_emptyDetail = kit::label(QString(), TextStyle::Body, ThemeColor::TextSecondary, empty)->wrapping();
    m_emptyDetail->setAlignment(Qt::AlignCenter);
    emptyColumn->addWidget(m_emptyDetail);
    auto *emptyAdd = new QPushButton(QStringLiteral("Add Measurable"), empty);
    connect(emptyAdd, &QPushButton::clicked, this, [this] { openEditor(std::nullopt); });
    emptyColumn->addWidget(emptyAdd, 0, Qt::AlignCenter);
    emptyColumn->addStretch(1);
    m_body->addWidget(empty);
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
    const std::optional<QList<Measurable>> &saved = config.get<ScorecardSettings>().scorecard;
    const QList<Measurable> all
        = saved ? *saved : scorecard::measurablesFromGoals(config.get<GoalSettings>().goals.value_or(MetricGoals{}));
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
    const std::optional<QList<Measurable>> &saved = config.get<ScorecardSettings>().scorecard;
    const QList<Measurable> all
        = saved ? *saved : scorecard::measurablesFromGoals(config.get<GoalSettings>().goals.value_or(MetricGoals{}));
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
        QMessageBox ask(QMessageBox::Warning, QStringLiteral("Delete ") + measurable.name + QLatin1Char('?'),
                        scorecard::deleteMessage(measurable, m_org), QMessageBox::Cancel, this);
        QPushButton *removeButton = kit::addDestructiveButton(&ask, QStringLiteral("Delete Measurable"));
        ask.exec();
        if (ask.clickedButton() != removeButton)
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
    menu.addAction(QStringLiteral("Delete"), this, [this, measurable] { remove(measurable); });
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
    m_entry->showAt(table->viewport()->mapToGlobal(cell.bottomLeft()));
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
