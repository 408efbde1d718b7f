/*
 * Lets a user add, change or delete one scorecard measurable in a dialog. The widgets' handlers
 * write into a single draft, and refresh() redraws the texts, rows and button state that depend on
 * it. The organisation's stored list is touched only by save() and deleteMeasurable(), so
 * cancelling simply drops the draft. Combo boxes and line edits are heard through signals Qt sends
 * for user input alone, so code that sets one of them must keep the draft in step itself.
 */
#include "insights/views/ScorecardPage.h"

#include "metrics/Measurable.h"
#include "metrics/MetricsSettings.h"
#include "org/OrgConfigStore.h"
#include "org/OrgStore.h"
#include "platform/Theme.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"
#include "ui/SegmentedPicker.h"

#include <QCollator>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Reads the text by the default locale: under a German one, "12,5" gives 12.5. Text that isn't a
// number gives nullopt.
std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

// --- The editor ---------------------------------------------------------------------------------

MeasurableEditor::MeasurableEditor(OrgConfigStore &configs, OrgStore &orgs, QString org,
                                   std::optional<Measurable> measurable, ScorecardCadence cadence, QWidget *parent)
    : QDialog(parent)
    , m_configs(configs)
    , m_orgs(orgs)
    , m_org(std::move(org))
    , m_editing(measurable.has_value())
    , m_draft(measurable.value_or(scorecard::blank(cadence)))
{
    setObjectName(QStringLiteral("measurableEditor"));
    setWindowTitle(m_editing ? QStringLiteral("Edit Measurable") : QStringLiteral("Add Measurable"));
    setMinimumSize(480, 520);
    auto *page = new QVBoxLayout(this);
    auto *what = new QGroupBox(this);
    auto *whatForm = new QFormLayout(what);
    // Kept as a member because refresh() hides whole rows through the form.
    m_whatForm = whatForm;
    m_metric = new QComboBox(what);
    // -1 stands for no metric. The handler below tests for a negative value, so no ScorecardMetric
    // may take one.
    m_metric->addItem(QStringLiteral("A number entered by hand"), -1);
    // The separator takes up index 1, so an item's index says nothing about its metric; selections
    // go through findData.
    m_metric->insertSeparator(1);
    for (ScorecardMetric metric : allScorecardMetrics)
        m_metric->addItem(metricTitle(metric), int(metric));
    whatForm->addRow(QStringLiteral("Measures"), m_metric);
    m_name = new QLineEdit(m_draft.name, what);
    whatForm->addRow(QStringLiteral("Name"), m_name);
    m_cadence = new QComboBox(what);
    for (ScorecardCadence c : allScorecardCadences) {
        // The noun gets a capital for the list only; refresh() uses it as it comes, in
        // mid-sentence. It must not be empty, as its first letter is written to.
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
    // Segments in the order of the comparison's cases: at least, then at most.
    m_comparison = new SegmentedPicker(QStringLiteral("Target"), target);
    m_comparison->setLabels({QStringLiteral("At least"), QStringLiteral("At most")});
    auto *comparisonRow = new QHBoxLayout;
    comparisonRow->addWidget(m_comparison);
    comparisonRow->addStretch(1);
    targetForm->addRow(QStringLiteral("Target"), comparisonRow);
    auto *valueRow = new QHBoxLayout;
    m_target = new QLineEdit(target);
    m_target->setPlaceholderText(QStringLiteral("None"));
    // Written in the same locale parseNumber() reads. Without a target the box stays empty and
    // shows "None".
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
    m_team->setObjectName(QStringLiteral("team"));
    m_owner = new QComboBox(who);
    m_owner->setObjectName(QStringLiteral("owner"));
    // Filled once by hand, because a snapshot that is already there sends no signal for this
    // dialog.
    fillWho();
    // A snapshot that arrives while the sheet is open brings its teams and people.
    connect(&m_orgs, &OrgStore::snapshotChanged, this, [this](const QString &login) {
        if (login == m_org)
            fillWho();
    });
    whoForm->addRow(QStringLiteral("Team"), m_team);
    whoForm->addRow(QStringLiteral("Owner"), m_owner);
    page->addWidget(who);

    auto *notesBox = new QGroupBox(QStringLiteral("Notes"), this);
    auto *notesLayout = new QVBoxLayout(notesBox);
    m_notes = new QPlainTextEdit(m_draft.notes.value_or(QString()), notesBox);
    m_notes->setPlaceholderText(QStringLiteral("Where the number comes from, what good looks like"));
    m_notes->setObjectName(QStringLiteral("notes"));
    kit::fitToLines(m_notes, 4);
    notesLayout->addWidget(m_notes);
    page->addWidget(notesBox);
    // The sheet's least height leaves room below the sections: it goes above the buttons, not
    // into the notes.
    page->addStretch(1);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    // A new measurable isn't in the stored list yet, so there is nothing to delete.
    if (m_editing) {
        auto *remove = new QPushButton(QStringLiteral("Delete"), this);
        // It takes the measurable off everyone's scorecard: drawn as the destructive one.
        kit::setTextColor(remove, ThemeColor::Red);
        // The lambda drops the bool that clicked carries, which would otherwise arrive as
        // `confirmed`.
        connect(remove, &QPushButton::clicked, this, [this] { deleteMeasurable(); });
        buttons->addWidget(remove);
    }
    buttons->addStretch(1);
    m_confirm = new QPushButton(m_editing ? QStringLiteral("Save") : QStringLiteral("Add"), this);
    // Enter in a line edit presses this button, as long as refresh() has left it enabled.
    m_confirm->setDefault(true);
    connect(m_confirm, &QPushButton::clicked, this, &MeasurableEditor::save);
    buttons->addWidget(m_confirm);
    page->addLayout(buttons);

    // The draft goes into the widgets before their handlers are connected. Without a metric, index
    // 0 is the entry for a number entered by hand.
    m_metric->setCurrentIndex(m_draft.metric ? m_metric->findData(int(*m_draft.metric)) : 0);
    m_cadence->setCurrentIndex(m_cadence->findData(int(m_draft.cadence)));
    m_unit->setCurrentIndex(m_unit->findData(int(m_draft.unit)));
    m_comparison->setCurrentIndex(comparisonSegment(m_draft.comparison));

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
        // The draft holds the tidied code while the box keeps what was typed: " eur" is stored as
        // "EUR". An empty box stores no currency, and the local one shows as the placeholder.
        const QString code = text.trimmed().toUpper();
        m_draft.currency = code.isEmpty() ? std::nullopt : std::optional(code);
        refresh();
    });
    connect(m_comparison, &SegmentedPicker::chosen, this, [this](int index) {
        m_draft.comparison = index == 0 ? MeasurableComparison::AtLeast : MeasurableComparison::AtMost;
    });
    connect(m_target, &QLineEdit::textEdited, this, [this](const QString &text) { setTarget(text); });
    connect(m_team, &QComboBox::activated, this, [this] {
        // The entry for the whole org carries an empty slug, stored as no team. The footer's
        // wording depends on the team, hence the refresh.
        const QString slug = m_team->currentData().toString();
        m_draft.team = slug.isEmpty() ? std::nullopt : std::optional(slug);
        refresh();
    });
    connect(m_owner, &QComboBox::activated, this, [this] {
        const QString login = m_owner->currentData().toString();
        m_draft.owner = login.isEmpty() ? std::nullopt : std::optional(login);
    });
    // QPlainTextEdit has no signal for typed text alone, so this one would also fire for text set
    // in code. The draft's notes went in with the constructor, before the connection.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        kit::fitToLines(m_notes, 4);
        const QString text = m_notes->toPlainText();
        m_draft.notes = text.isEmpty() ? std::nullopt : std::optional(text);
    });
    // Sets the texts, row visibility and confirm button for the draft as it was opened.
    refresh();
}

// Refills both boxes from the organisation's snapshot, then selects again what the draft holds.
// Clearing loses the boxes' own selection, so a choice survives a refill only because the handlers
// have put it in the draft.
void MeasurableEditor::fillWho()
{
    m_team->clear();
    m_owner->clear();
    m_team->addItem(QStringLiteral("The whole org"), QString());
    m_owner->addItem(QStringLiteral("No one"), QString());
    if (const OrgSnapshot *snapshot = m_orgs.snapshot(m_org)) {
        QCollator collator;
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        QList<Team> teams = snapshot->teams;
        std::stable_sort(teams.begin(), teams.end(), [&](const Team &a, const Team &b) { return collator.compare(a.name, b.name) < 0; });
        // Index 1 comes right after the leading entry. With no teams there is no separator, which
        // would otherwise end the list.
        if (!teams.isEmpty())
            m_team->insertSeparator(1);
        for (const Team &team : teams)
            m_team->addItem(team.name, team.slug);
        QList<Person> people = snapshot->members;
        // People are both sorted and listed by this text: the name, or the login where the name is
        // missing or empty.
        const auto shown = [](const Person &p) { return p.name && !p.name->isEmpty() ? *p.name : p.login; };
        std::stable_sort(people.begin(), people.end(), [&](const Person &a, const Person &b) { return collator.compare(shown(a), shown(b)) < 0; });
        if (!people.isEmpty())
            m_owner->insertSeparator(1);
        for (const Person &person : people)
            m_owner->addItem(shown(person), person.login);
    }
    // A slug or login the lists no longer hold stays, and is stored again.
    for (auto [box, value] : {std::pair{m_team, m_draft.team}, std::pair{m_owner, m_draft.owner}}) {
        // No value leaves the first entry current, "The whole org" or "No one".
        if (!value)
            continue;
        // For example, a draft whose slug "old-team" has left the snapshot gets an "old-team"
        // entry at the end, so it is selected below instead of index -1.
        if (box->findData(*value) < 0)
            box->addItem(*value, *value);
        box->setCurrentIndex(box->findData(*value));
    }
}

// Gives the segment for a comparison; the picker's handler maps the index back, so the two must
// agree with the order of the labels.
int MeasurableEditor::comparisonSegment(MeasurableComparison comparison)
{
    return comparison == MeasurableComparison::AtLeast ? 0 : 1;
}

QLabel *MeasurableEditor::settingsNote(QWidget *parent)
{
    return kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, parent)->wrapping();
}

// Choosing a metric can change other parts of the draft, so the name and comparison are read back
// from it. Setting the boxes sends neither activated nor textEdited, so this doesn't call itself
// again.
void MeasurableEditor::chooseMetric(std::optional<ScorecardMetric> metric)
{
    scorecard::chooseMetric(m_draft, metric);
    m_name->setText(m_draft.name);
    m_metric->setCurrentIndex(metric ? m_metric->findData(int(*metric)) : 0);
    m_comparison->setCurrentIndex(comparisonSegment(m_draft.comparison));
    refresh();
}

void MeasurableEditor::setName(const QString &name)
{
    m_draft.name = name;
    // While the user types, the box already holds this text; setting it again would move the
    // cursor to the end.
    if (m_name->text() != name)
        m_name->setText(name);
    refresh();
}

// An empty box clears the target. Text that doesn't parse, such as a lone "-" on the way to "-5",
// leaves the draft's last target as it was.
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

// Tested here as well as on the button, so a call from elsewhere can't store a measurable without
// a name.
void MeasurableEditor::save()
{
    if (!canSave())
        return;
    const Measurable draft = m_draft;
    metricssettings::updateScorecard(m_configs, m_org, [&draft](QList<Measurable> &list) { scorecard::save(list, draft); });
    accept();
}

// Builds the question without showing it. The caller deletes it, even when a parent is given.
QMessageBox *MeasurableEditor::deleteQuestion(const Measurable &measurable, const QString &org, QWidget *parent)
{
    // The question stands in the box itself, not only in its title bar, which not every desktop
    // shows on a dialog.
    const QString title = QStringLiteral("Delete ") + measurable.name + QLatin1Char('?');
    auto *box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Cancel, parent);
    box->setObjectName(QStringLiteral("deleteMeasurableQuestion"));
    // A name is the user's text, never markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(scorecard::deleteMessage(measurable, org));
    kit::addDestructiveButton(box, QStringLiteral("Delete Measurable"));
    return box;
}

// With `confirmed` true the question is skipped; otherwise exec() waits for the answer.
void MeasurableEditor::deleteMeasurable(bool confirmed)
{
    if (!confirmed) {
        const std::unique_ptr<QMessageBox> ask(deleteQuestion(m_draft, m_org, this));
        ask->exec();
        // No clicked button counts as Cancel, so only an explicit press deletes.
        if (!ask->clickedButton() || ask->clickedButton() == ask->button(QMessageBox::Cancel))
            return;
    }
    // The entry is found by id, so edits in the draft, a new name for instance, don't matter to
    // the removal.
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

// Brings all that is derived from the draft up to date. It writes only to widgets, never to the
// draft, so it can be called after any change.
void MeasurableEditor::refresh()
{
    const bool byHand = !m_draft.metric;
    m_name->setPlaceholderText(byHand ? QStringLiteral("AWS costs") : metricTitle(*m_draft.metric));
    // The whole row goes, its label with it, not the field alone.
    m_whatForm->setRowVisible(m_unit, byHand);
    // The currency needs both conditions: a draft can keep the currency unit while a metric hides
    // the unit row.
    m_whatForm->setRowVisible(m_currency, byHand && m_draft.unit == MeasurableUnit::Currency);
    const QString noun = cadenceNoun(m_draft.cadence);
    m_footer->setText(byHand ? QStringLiteral("You enter it each ") + noun
                                   + QStringLiteral(" in its cell on the scorecard: costs, incidents, NPS, anything "
                                                    "Dovrin can't see.")
                             : metricDetail(*m_draft.metric) + QStringLiteral(", worked out from merged PRs each ") + noun
                                   + (m_draft.team ? QStringLiteral(" for the team's people") : QString())
                                   + QLatin1Char('.'));
    m_unitLabel->setText(scorecard::targetUnit(m_draft));
    // The text is set even while the note is hidden, so it already names the right cadence when
    // the note appears.
    m_throughputNote->setVisible(m_draft.metric == ScorecardMetric::Throughput);
    m_throughputNote->setText(QStringLiteral("A ") + noun
                              + QStringLiteral(" under way is held to its share of the target so far."));
    m_confirm->setEnabled(canSave());
}
