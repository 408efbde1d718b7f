/*
 * Edits the metric goals of an organisation or one of its teams, one row per entry of
 * goalrows::rows(). The picker sets m_team, where an empty slug means the whole org, and both
 * reading and writing go by it. An edit or a clear click goes through commitBox to the config
 * store, and reload then fills the boxes from what is stored. Changes made elsewhere arrive
 * through the store's signal and take the same reload. A box's modified flag separates text still
 * being typed from text already stored.
 */
#include "insights/views/GoalsSettingsSection.h"

#include "metrics/MetricGoals.h"
#include "metrics/MetricsSettings.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Symbols.h"
#include "ui/Kit.h"
#include "ui/SettingsForm.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An org with no goals stored reads as a default MetricGoals, so reload needs no separate case for
// it.
MetricGoals goalsOf(OrgConfigStore &configs, const QString &org)
{
    return configs.config(org).get<GoalSettings>().goals.value_or(MetricGoals{});
}

} // namespace

GoalsSettingsSection::GoalsSettingsSection(OrgConfigStore &configs, OrgStore &orgs, QString org, QWidget *parent)
    : QWidget(parent)
    , m_configs(configs)
    , m_orgs(orgs)
    , m_org(std::move(org))
{
    setObjectName(QStringLiteral("goalsSettings"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *top = new QFormLayout;
    m_picker = new QComboBox(this);
    // The empty slug stored as this entry's data is what later marks the org's own goals in
    // m_team.
    m_picker->addItem(QStringLiteral("The whole org"), QString());
    const OrgSnapshot *snapshot = m_orgs.snapshot(m_org);
    const QList<Team> teams = goalrows::sortedTeams(snapshot ? snapshot->teams : QList<Team>{});
    // The separator takes index 1, between the org and the first team, and is left out when there
    // is nothing below it.
    if (!teams.isEmpty())
        m_picker->insertSeparator(1);
    for (const Team &team : teams)
        m_picker->addItem(team.name, team.slug);
    top->addRow(QStringLiteral("Goals for"), m_picker);
    page->addLayout(top);
    m_footer = settingsform::note(QString(), this);
    page->addWidget(m_footer);
    // Connected after the picker is filled: the first addItem moves the current index from -1 to
    // 0, which would otherwise run reload before any box exists.
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this] {
        m_team = m_picker->currentData().toString();
        reload();
    });

    // The units' column: 40 points, or as wide as the widest unit ("a week"), so none is cut.
    int unitWidth = 40;
    // Must be the text style the unit labels use below, or the measured width would not fit them.
    // A widest unit of 45 gives a column of 47, while one of 30 stays at 40.
    const QFontMetrics unitMetrics(theme::font(TextStyle::Body));
    for (const goalrows::Row &row : goalrows::rows())
        unitWidth = std::max(unitWidth, unitMetrics.horizontalAdvance(row.unit) + 2);
    // The comparator words too ("at least", "at most"): one width, so the boxes line up.
    int wordWidth = 0;
    const QFontMetrics wordMetrics(theme::font(TextStyle::Callout));
    for (const goalrows::Row &row : goalrows::rows())
        wordWidth = std::max(wordWidth, wordMetrics.horizontalAdvance(row.word) + 2);
    QString section;
    QFormLayout *form = nullptr;
    QList<QWidget *> rowLabels;
    for (const goalrows::Row &row : goalrows::rows()) {
        // A new group box starts whenever the section name changes, so rows of one section must be
        // adjacent or it would appear twice. The first row needs a non-empty section, since form
        // is null until a box is made.
        if (row.section != section) {
            section = row.section;
            auto *box = new QGroupBox(section, this);
            form = new QFormLayout(box);
            page->addWidget(box);
        }
        auto *label = new QWidget(this);
        rowLabels.append(label);
        auto *labels = new QVBoxLayout(label);
        labels->setContentsMargins(0, 0, 0, 0);
        labels->setSpacing(2);
        labels->addWidget(kit::label(row.title, TextStyle::Body, ThemeColor::TextPrimary, label));
        labels->addWidget(kit::label(row.detail, TextStyle::Caption, ThemeColor::TextSecondary, label));
        auto *content = new QWidget(this);
        auto *line = new QHBoxLayout(content);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *word = kit::label(row.word, TextStyle::Callout, ThemeColor::TextSecondary, content);
        word->setFixedWidth(wordWidth);
        word->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(word);
        auto *edit = new QLineEdit(content);
        edit->setFixedWidth(72);
        edit->setAlignment(Qt::AlignRight);
        line->addWidget(edit);
        auto *unit = kit::label(row.unit, TextStyle::Body, ThemeColor::TextSecondary, content);
        unit->setObjectName(QStringLiteral("goalUnit"));
        unit->setFixedWidth(unitWidth);
        line->addWidget(unit);
        auto *clear = new QToolButton(content);
        clear->setIcon(Symbols::icon(QStringLiteral("xmark.circle.fill"), theme::color(ThemeColor::TextTertiary)));
        clear->setAutoRaise(true);
        clear->setToolTip(QStringLiteral("No goal"));
        // reload hides this button when there is no goal; keeping its space stops the row from
        // changing its layout each time.
        QSizePolicy keep = clear->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        clear->setSizePolicy(keep);
        line->addWidget(clear);
        line->addStretch(1);
        form->addRow(label, content);
        // Copied out of the loop's row, since the two handlers below run long after the loop has
        // ended.
        const goalrows::Field field = row.field;
        // Return and then leaving the box both finish an edit: only what was typed is stored, never
        // the rounded text the box shows once the first has committed it.
        connect(edit, &QLineEdit::editingFinished, this, [this, field, edit] {
            if (edit->isModified())
                commitBox(field, edit->text());
        });
        // Empty text does not parse as a number, so clearing takes the same path as emptying the
        // box by hand.
        connect(clear, &QToolButton::clicked, this, [this, field] { commitBox(field, QString()); });
        m_boxes.append({field, edit, clear});
    }
    // Each section lays out its own form: one label width for all of them keeps the boxes of the
    // three sections in one column.
    int labelWidth = 0;
    for (const QWidget *label : rowLabels)
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QWidget *label : rowLabels)
        label->setMinimumWidth(labelWidth);
    // The signal names the org that changed, and others are ignored. reload sets text from code,
    // which does not emit editingFinished, so a refresh cannot trigger another commit.
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed == m_org)
            reload();
    });
    // Comes last because it fills the boxes collected in m_boxes and sets the footer's text.
    reload();
}

// Moves the picker, whose signal then sets m_team and reloads. An unknown slug changes nothing,
// and an empty one selects the whole org.
void GoalsSettingsSection::chooseTeam(const QString &slug)
{
    const int index = m_picker->findData(slug);
    if (index >= 0)
        m_picker->setCurrentIndex(index);
}

// Separators have no text, which is how they are kept out of the list.
QStringList GoalsSettingsSection::teamChoices() const
{
    QStringList out;
    for (int i = 0; i < m_picker->count(); ++i)
        if (!m_picker->itemText(i).isEmpty())
            out.append(m_picker->itemText(i));
    return out;
}

// Parses in the default locale, so "2,5" is two and a half where the comma is the decimal sign.
// Text that is not a number, such as "abc" or an empty string, is passed on as no value rather
// than as zero.
void GoalsSettingsSection::commitBox(goalrows::Field field, const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    const std::optional<double> typed = ok ? std::optional(value) : std::nullopt;
    metricssettings::updateGoals(m_configs, m_org, m_team,
                                 [&](MetricGoals::Targets &targets) { goalrows::commit(targets, field, typed); });
    // The committed box shows what was stored, also while it keeps the focus.
    if (QLineEdit *edit = box(field))
        edit->setModified(false);
    // Must follow the reset of the modified flag, because reload skips modified boxes and would
    // leave the typed text standing. Other boxes still being edited keep theirs.
    reload();
}

void GoalsSettingsSection::reload()
{
    const MetricGoals goals = goalsOf(m_configs, m_org);
    // A team without an entry gets default targets from value(), not the org's; the org's reach
    // the box only as placeholder text.
    const MetricGoals::Targets shown = m_team.isEmpty() ? goals.org : goals.teams.value(m_team);
    const std::optional<MetricGoals::Targets> fallback = m_team.isEmpty() ? std::nullopt : std::optional(goals.org);
    for (const Box &box : m_boxes) {
        const std::optional<double> value = goalrows::shown(shown, box.field);
        // A box being typed in keeps its text until it commits.
        if (!box.edit->isModified())
            box.edit->setText(goalrows::boxText(value));
        // With an org goal of 3 and none for the team, the team's box is empty and shows the 3
        // greyed. With neither, or in the org's own view, the placeholder is "None".
        const std::optional<double> behind = fallback ? goalrows::shown(*fallback, box.field) : std::nullopt;
        box.edit->setPlaceholderText(behind ? goalrows::boxText(behind) : QStringLiteral("None"));
        box.clear->setEnabled(value.has_value());
        box.clear->setVisible(value.has_value());
    }
    m_footer->setText(m_team.isEmpty()
                          ? QStringLiteral("Shown on the Dashboard as on track or not, for the window picked, with where "
                                           "each was in the period before. Leave one empty for no goal. The Scorecard "
                                           "keeps its own measurables and targets for each cadence, starting from these "
                                           "as weekly ones.")
                          : QStringLiteral("A team's empty goals use the org's, shown greyed in the box."));
}

// Gives null for a field that has no row, so callers check the result first.
QLineEdit *GoalsSettingsSection::box(goalrows::Field field) const
{
    for (const Box &box : m_boxes)
        if (box.field == field)
            return box.edit;
    return nullptr;
}

QToolButton *GoalsSettingsSection::clearButton(goalrows::Field field) const
{
    for (const Box &box : m_boxes)
        if (box.field == field)
            return box.clear;
    return nullptr;
}

// Empty both for an empty box and for a field without one.
QString GoalsSettingsSection::boxText(goalrows::Field field) const
{
    const QLineEdit *edit = box(field);
    return edit ? edit->text() : QString();
}

QString GoalsSettingsSection::placeholder(goalrows::Field field) const
{
    const QLineEdit *edit = box(field);
    return edit ? edit->placeholderText() : QString();
}

// Asks isHidden rather than isVisible, which would also be false while the section itself is not
// yet on screen.
bool GoalsSettingsSection::clearShown(goalrows::Field field) const
{
    const QToolButton *clear = clearButton(field);
    return clear && !clear->isHidden();
}
