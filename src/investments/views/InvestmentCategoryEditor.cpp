/*
 * Lets the user edit one investment category in a dialog, working on the private copy m_category
 * until Done writes it to the organisation's configuration. render() builds the whole form from
 * that copy, the stored configuration and the issue history; refresh() only updates the texts and
 * warnings that depend on what is typed, so the focus and the cursor stay where they are. Each
 * ConditionRow reaches its condition through a lookup by id and reports edits with changed(),
 * which leads to refresh(). Changes to the list of rules or conditions go through changeRules(),
 * which queues a new render(). The functions in categoryeditor hold the text and number
 * conversions and use no widgets.
 */
#include "investments/views/InvestmentCategoryEditor.h"

#include "investments/views/LayoutClearing.h"
#include "investments/views/InvestmentCategoriesSection.h"

#include "boards/ProjectStore.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Symbols.h"
#include "platform/Theme.h"
#include "ui/ChartPalette.h"
#include "ui/Kit.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace categoryeditor {

QString targetText(const std::optional<double> &target, const QLocale &locale)
{
    if (!target)
        return {};
    // std::round takes halves away from zero.
    return locale.toString(qint64(std::round(*target * 100)));
}

// Turns a typed percentage back into a fraction. Empty text, zero and negative numbers clear the
// target, and text that is no number keeps the current one. "30" gives 0.3, and "150" is capped at
// 100 and gives 1.
std::optional<double> targetFrom(const QString &text, const std::optional<double> &current, const QLocale &locale)
{
    const QString entered = text.trimmed();
    if (entered.isEmpty())
        return std::nullopt;
    bool ok = false;
    double value = locale.toDouble(entered, &ok);
    // Second try with the C locale, so that a decimal point is understood where the user's locale
    // writes a comma.
    if (!ok)
        value = QLocale::c().toDouble(entered, &ok);
    if (!ok)
        return current;
    if (value <= 0)
        return std::nullopt;
    return std::min(value, 100.0) / 100;
}

// The addition appears from two conditions up, where it matters that they must all hold: two
// conditions under GitHub tracking give "Suggestion rule: all of these", one condition in the app
// gives plain "Rule".
QString ruleHeader(const InvestmentRule &rule, bool onGitHub)
{
    const QString title = onGitHub ? QStringLiteral("Suggestion rule") : QStringLiteral("Rule");
    return rule.conditions.size() > 1 ? title + QStringLiteral(": all of these") : title;
}

QString repeatWarning(const InvestmentTracking &tracking)
{
    return QStringLiteral("This rule only repeats the ") + investmentsettings::kindWord(tracking).toLower()
           + QStringLiteral(", so it never suggests anything.");
}

// Under GitHub tracking the text is fixed and nothing is counted. Otherwise the unsaved category
// is tried on the stored issues, so the numbers follow the edits before Done is pressed. Without a
// history all three numbers are 0.
QString rulesFooter(const InvestmentCategory &edited, const InvestmentConfig &stored, const IssueHistory *history)
{
    const InvestmentTracking tracking = stored.trackingOrDefault();
    if (tracking.onGitHub())
        return QStringLiteral("Optional. Issues get their category from GitHub; rules only suggest one when assigning issues that "
                              "don't have it yet, so they're worth adding for things other than the ")
               + investmentsettings::kindWord(tracking).toLower() + QStringLiteral(" (a label, a type, a repository).");
    // The trial is a copy, so the stored configuration is untouched. An existing category is
    // replaced in place, because its position decides which categories come before it; a new one
    // goes to the end, where save() would put it too.
    InvestmentConfig trial = stored;
    const auto same = std::find_if(trial.categories.begin(), trial.categories.end(),
                                   [&edited](const InvestmentCategory &c) { return c.id == edited.id; });
    if (same != trial.categories.end())
        *same = edited;
    else
        trial.categories.append(edited);
    qsizetype matched = 0;
    qsizetype landing = 0;
    qsizetype total = 0;
    if (history) {
        for (const IssueRecord &issue : history->issues) {
            ++total;
            const InvestmentItem item = InvestmentItem::make(issue);
            // One rule is enough, but all of its conditions must hold. The check for an empty rule
            // is needed because all_of is true for an empty list, so a rule without conditions
            // would count as matching every issue.
            const bool holds = std::any_of(edited.rules.cbegin(), edited.rules.cend(), [&item](const InvestmentRule &rule) {
                return !rule.conditions.isEmpty()
                       && std::all_of(rule.conditions.cbegin(), rule.conditions.cend(),
                                      [&item](const InvestmentCondition &c) { return investments::conditionMet(c, item); });
            });
            if (holds)
                ++matched;
            // The match count above looks at the issue alone, while the placing also gets the
            // parent. The two numbers can therefore differ either way: of 4 matching issues one
            // may go to a category above, leaving 3, and a child that matches nothing may still
            // land here through its parent.
            const IssueRecord *parent = nullptr;
            if (issue.parentID)
                if (const auto found = history->issues.constFind(*issue.parentID); found != history->issues.cend())
                    parent = &*found;
            if (const auto placed = investments::categoryAndSource(trial, issue, parent); placed && placed->category->id == edited.id)
                ++landing;
        }
    }
    return QStringLiteral("An issue lands here when any rule matches it (or its parent). These rules match ") + QString::number(matched)
           + QStringLiteral(" of the ") + QString::number(total) + QStringLiteral(" stored issues; ") + QString::number(landing)
           + QStringLiteral(" land here after categories above take theirs.");
}

// No value means that the options are not known: no store, tracking by something other than a
// board field, a board that is not cached, or no such field on it. A field that is known but has
// no options gives an empty list instead.
std::optional<QStringList> boardOptions(const ProjectStore *projects, const QString &org, const InvestmentTracking &tracking)
{
    if (!projects || tracking.kind != InvestmentTracking::Kind::ProjectField)
        return std::nullopt;
    const BoardCache *cache = projects->cache(org, tracking.projectNumber);
    if (!cache)
        return std::nullopt;
    const BoardField *field = cache->board.field(tracking.field);
    if (!field)
        return std::nullopt;
    QStringList names;
    for (const BoardOption &option : field->options)
        names.append(option.name);
    return names;
}

// Meant for GitHub tracking: any kind other than labels gets the sentence about options.
QString githubFooter(const InvestmentTracking &tracking)
{
    if (tracking.kind == InvestmentTracking::Kind::Labels)
        return QStringLiteral("Issues with this label are in this category, and choosing it adds the label (and removes the other "
                              "categories').");
    return QStringLiteral("Issues with this option are in this category, and choosing it sets the option.");
}

// Pairs of the stored name and the text shown. Label stands first, and ConditionRow::fill() falls
// back to the first entry for a field it cannot find. A condition on "branch" gets seven entries,
// one on "label" six.
QList<std::pair<QString, QString>> fieldChoices(const QString &current)
{
    QList<std::pair<QString, QString>> choices{
        {QStringLiteral("label"), QStringLiteral("Label")},         {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("repository"), QStringLiteral("Repository")}, {QStringLiteral("issueType"), QStringLiteral("Issue type")},
        {QStringLiteral("milestone"), QStringLiteral("Milestone")},  {QStringLiteral("projectField"), QStringLiteral("Project field")}};
    // Branch and author only show where a stored condition has them.
    if (current == QLatin1String("branch"))
        choices.append({current, QStringLiteral("Branch")});
    else if (current == QLatin1String("author"))
        choices.append({current, QStringLiteral("Author")});
    return choices;
}

} // namespace categoryeditor

namespace {

// The most entries a menu of values offers; the rest can still be typed into the field beside it.
constexpr qsizetype menuLimit = 40;

// Read by the same index as investment::operations, so the two lists must keep the same length and
// order.
const QString operatorTexts[] = {QStringLiteral("is"), QStringLiteral("contains"), QStringLiteral("starts with"),
                                 QStringLiteral("matches regex")};

//! A chart colour to pick: a circle, ringed when chosen, faint when another category has it.
class SwatchButton final : public QAbstractButton
{
public:
    // A slot in use is disabled, which both blocks the click and makes paintEvent() draw it faint.
    SwatchButton(int slot, bool chosen, bool used, QWidget *parent) : QAbstractButton(parent), m_slot(slot), m_chosen(chosen)
    {
        setObjectName(QStringLiteral("investmentSwatch"));
        setProperty("chosen", chosen);
        setFixedSize(26, 26);
        setEnabled(!used);
        if (used)
            setToolTip(QStringLiteral("Used by another category"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (!isEnabled())
            painter.setOpacity(0.25);
        // The swatch covers 4 to 22 of the 26 points. The middle of the ring's line runs from 2 to
        // 24, and half its width of 2 brings the outer edge to 1 and 25, so the ring is not cut
        // off at the border.
        const QRectF swatch(4, 4, 18, 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(chart::paletteColor(m_slot));
        painter.drawEllipse(swatch);
        if (m_chosen) {
            // A ring 2 points wide whose outer edge lies 3 points outside the swatch.
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(theme::color(ThemeColor::TextPrimary), 2));
            painter.drawEllipse(swatch.adjusted(-2, -2, 2, 2));
        }
    }

private:
    int m_slot;
    bool m_chosen;
};


//! Fits the description to its lines again when its width changes: a text given before the sheet
//! had its width was laid out on one line, and a new width wraps it anew without a change of text.
class RefitOnWidth final : public QObject
{
public:
    // The field is also the parent, so the filter goes when the field goes and needs no other
    // owner.
    explicit RefitOnWidth(QPlainTextEdit *field) : QObject(field), m_field(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only a new width can change where the lines wrap; a resize in height alone is ignored.
        if (watched == m_field && event->type() == QEvent::Resize) {
            const auto *resize = static_cast<QResizeEvent *>(event);
            if (resize->size().width() != resize->oldSize().width())
                // After the field has laid its text out at the new width.
                QMetaObject::invokeMethod(
                    this, [field = m_field] { kit::fitToLines(field, std::numeric_limits<int>::max()); }, Qt::QueuedConnection);
        }
        // The event is passed on, so the field still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    QPlainTextEdit *m_field;
};

//! A borderless button showing the system symbol `symbol` (none: no picture).
QToolButton *symbolButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    if (!symbol.isEmpty()) {
        button->setIcon(Symbols::icon(symbol));
        button->setProperty("symbol", symbol);
    }
    button->setToolTip(help);
    button->setAutoRaise(true);
    return button;
}

// The menu starts empty and belongs to the button; callers fill it through menu(). InstantPopup
// opens it on a press, with no separate arrow to hit.
QToolButton *menuButton(const QString &symbol, const QString &help, QWidget *parent)
{
    QToolButton *button = symbolButton(symbol, help, parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    // The symbol stands alone, without the menu's own indicator.
    button->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    return button;
}

} // namespace

// The condition is given as a function and asked for anew at each use, because a pointer into the
// rule's list would not survive changes to that list. It returns null once the condition is
// removed, while this row is still waiting for the redrawing, so each use checks for that.
ConditionRow::ConditionRow(std::function<InvestmentCondition *()> condition, const InvestmentSuggestions &suggestions,
                           std::function<void()> onRemove, QWidget *parent)
    : QWidget(parent), m_condition(std::move(condition)), m_suggestions(suggestions)
{
    setObjectName(QStringLiteral("investmentConditionRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    m_field = new QComboBox(this);
    m_field->setObjectName(QStringLiteral("investmentConditionField"));
    m_field->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_boardField = new QLineEdit(this);
    m_boardField->setObjectName(QStringLiteral("investmentConditionBoardField"));
    m_boardField->setPlaceholderText(QStringLiteral("Field"));
    m_boardField->setToolTip(QStringLiteral("The board field to compare, such as Bucket"));
    m_boardField->setFixedWidth(110);
    m_boardFields = menuButton(QStringLiteral("chevron.down"), QStringLiteral("Board fields seen in the stored history"), this);
    m_boardFields->setObjectName(QStringLiteral("investmentConditionBoardFields"));
    m_op = new QComboBox(this);
    m_op->setObjectName(QStringLiteral("investmentConditionOperator"));
    m_op->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (std::size_t o = 0; o < std::size(investment::operations); ++o)
        m_op->addItem(operatorTexts[o], QString::fromLatin1(investment::operations[o].data(), qsizetype(investment::operations[o].size())));
    m_value = new QLineEdit(this);
    m_value->setObjectName(QStringLiteral("investmentConditionValue"));
    m_value->setPlaceholderText(QStringLiteral("Value"));
    m_values = menuButton(QStringLiteral("list.bullet"), QStringLiteral("Values seen in the stored history"), this);
    m_values->setObjectName(QStringLiteral("investmentConditionValues"));
    QToolButton *remove = symbolButton(QStringLiteral("minus.circle"), QStringLiteral("Remove condition"), this);
    remove->setObjectName(QStringLiteral("investmentConditionRemove"));
    row->addWidget(m_field);
    row->addWidget(m_boardField);
    row->addWidget(m_boardFields);
    row->addWidget(m_op);
    row->addWidget(m_value, 1);
    row->addWidget(m_values);
    row->addWidget(remove);
    column->addLayout(row);
    m_runaway = kit::label(QStringLiteral("This pattern ran past its time limit on a stored issue, so it matches nothing. Try a "
                                          "simpler one."),
                           TextStyle::Caption, ThemeColor::Orange, this)
                    ->wrapping();
    m_runaway->setObjectName(QStringLiteral("investmentConditionRunaway"));
    column->addWidget(m_runaway);

    // The stored values are put in before the signals are connected, so filling the row neither
    // writes back to the condition nor reports a change. An unknown operator shows as the first
    // entry and stays as it is in the condition until the user picks another.
    if (InvestmentCondition *c = m_condition()) {
        m_boardField->setText(c->projectField.value_or(QString()));
        m_op->setCurrentIndex(std::max(0, m_op->findData(c->op)));
        m_value->setText(c->value);
        // A long pattern shows from its start, as it is read, rather than scrolled to its end.
        m_value->setCursorPosition(0);
    }
    fill();

    // Changes the field alone: operator, value and board field stay in the condition, so switching
    // back finds them again. fill() then brings the controls and the menu of values in line with
    // the new field.
    connect(m_field, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (InvestmentCondition *c = m_condition())
            c->field = m_field->itemData(index).toString();
        fill();
        Q_EMIT changed();
    });
    // An empty name is kept as no board field at all. The offered values depend on the name, so
    // the menus are filled again at each keystroke.
    connect(m_boardField, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (InvestmentCondition *c = m_condition())
            c->projectField = text.isEmpty() ? std::nullopt : std::optional(text);
        fill();
        Q_EMIT changed();
    });
    connect(m_op, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (InvestmentCondition *c = m_condition())
            c->op = m_op->itemData(index).toString();
        refresh();
        Q_EMIT changed();
    });
    connect(m_value, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (InvestmentCondition *c = m_condition())
            c->value = text;
        refresh();
        Q_EMIT changed();
    });
    // The row does not take itself away: the callback changes the rules, and the editor's
    // redrawing drops the row.
    connect(remove, &QToolButton::clicked, this, [onRemove = std::move(onRemove)] { onRemove(); });
}

// Board fields have their values listed per field name, other fields per kind of field. The list
// is cut to the menu limit.
QStringList ConditionRow::valueChoices() const
{
    const InvestmentCondition *c = m_condition();
    if (!c)
        return {};
    const QStringList all = c->field == QLatin1String("projectField") ? m_suggestions.boardFieldValues(c->projectField)
                                                                      : m_suggestions.values.value(c->field);
    return all.mid(0, menuLimit);
}

// Brings the choices in line with the condition's field; the texts in the line edits are left
// alone. It runs at construction and again after each change of the field or the board field.
void ConditionRow::fill()
{
    const InvestmentCondition *c = m_condition();
    if (!c)
        return;
    {
        // Without the blocker, clear() would report index -1 to the handler of this box, which
        // would write an empty field into the condition and call fill() again. The blocker ends
        // with this scope, so later choices by the user are reported.
        const QSignalBlocker blocker(m_field);
        m_field->clear();
        for (const auto &[stored, shown] : categoryeditor::fieldChoices(c->field))
            m_field->addItem(shown, stored);
        m_field->setCurrentIndex(std::max(0, m_field->findData(c->field)));
    }
    // The name of a board field matters to one kind of condition, so its edit hides for the
    // others. The button with known names also hides when the history has none to offer.
    const bool onBoard = c->field == QLatin1String("projectField");
    m_boardField->setVisible(onBoard);
    m_boardFields->menu()->clear();
    for (const QString &name : m_suggestions.projectFieldNames)
        m_boardFields->menu()->addAction(name, this, [this, name] {
            // The condition is set before the text, so it already holds the name when setText()
            // sets off the handler for typed names.
            if (InvestmentCondition *bound = m_condition())
                bound->projectField = name;
            m_boardField->setText(name);
            fill();
            Q_EMIT changed();
        });
    m_boardFields->setVisible(onBoard && !m_suggestions.projectFieldNames.isEmpty());
    const QStringList choices = valueChoices();
    m_values->menu()->clear();
    for (const QString &value : choices)
        m_values->menu()->addAction(value, this, [this, value] {
            // The operator is corrected in the condition first and then looked up for the box.
            // Other operators, such as "contains", are kept, since a picked value makes sense with
            // them as well.
            if (InvestmentCondition *bound = m_condition()) {
                bound->value = value;
                // A picked value is a value, not a pattern.
                if (bound->op == QLatin1String("matches"))
                    bound->op = QStringLiteral("isEqual");
                m_value->setText(value);
                m_op->setCurrentIndex(std::max(0, m_op->findData(bound->op)));
            }
            refresh();
            Q_EMIT changed();
        });
    m_values->setVisible(!choices.isEmpty());
    refresh();
}

// Reads the pattern's state without trying it on anything. The editor's refresh() does the trying
// first, so a call straight after typing may still show the earlier state until changed() has been
// handled.
void ConditionRow::refresh()
{
    const InvestmentCondition *c = m_condition();
    m_runaway->setVisible(c && c->op == QLatin1String("matches") && !c->value.trimmed().isEmpty()
                          && investments::patternState(c->value) == investments::PatternState::RanOut);
}

// Builds the frame that stays for the life of the dialog: the scroll area and the buttons below
// it. The form inside is left to render(). Cancel merely closes, and since edits live in
// m_category they are dropped with the dialog.
InvestmentCategoryEditor::InvestmentCategoryEditor(OrgConfigStore &configs, IssueStore &issues, const ProjectStore *projects,
                                                   QString org, InvestmentCategory category, QWidget *parent)
    : QDialog(parent), m_configs(configs), m_issues(issues), m_projects(projects), m_org(std::move(org)),
      m_category(std::move(category))
{
    setObjectName(QStringLiteral("investmentCategoryEditor"));
    setWindowTitle(m_category.name);
    resize(640, 620);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_body = new QWidget(scroll);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(20, 16, 20, 16);
    m_column->setSpacing(14);
    scroll->setWidget(m_body);
    column->addWidget(scroll, 1);
    column->addWidget(kit::divider(Qt::Horizontal, this));
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 16, 16, 16);
    auto *remove = new QPushButton(QStringLiteral("Delete Category"), this);
    remove->setObjectName(QStringLiteral("investmentDeleteCategory"));
    kit::setTextColor(remove, ThemeColor::Red);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("investmentEditorCancel"));
    auto *done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("investmentEditorDone"));
    done->setDefault(true);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(done);
    column->addLayout(buttons);
    connect(remove, &QPushButton::clicked, this, &InvestmentCategoryEditor::deleteCategory);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(done, &QPushButton::clicked, this, &InvestmentCategoryEditor::save);
    // Issues that arrive while the editor is open show up in its menus and counts.
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        // Queued, so the form is not replaced while the store is still sending its signal. The
        // edits survive, since they are in m_category and not only in the widgets.
        if (login == m_org)
            QMetaObject::invokeMethod(this, &InvestmentCategoryEditor::render, Qt::QueuedConnection);
    });
    render();
}

// The configuration as it is stored now, without the edits in progress; other categories may have
// changed since the dialog opened.
InvestmentConfig InvestmentCategoryEditor::stored() const
{
    return investments::effectiveConfig(m_configs.config(m_org).get<InvestmentSettings>().investments);
}

// The pointer leads into m_category.rules and holds only until that list changes, so callers look
// the rule up again instead of keeping it. Null means the rule has been removed.
InvestmentRule *InvestmentCategoryEditor::rule(const QUuid &id)
{
    for (InvestmentRule &r : m_category.rules)
        if (r.id == id)
            return &r;
    return nullptr;
}

// Null when either the rule or the condition is gone. Rows and handlers that outlive a removal
// until the next redrawing depend on that answer.
InvestmentCondition *InvestmentCategoryEditor::condition(const QUuid &ruleId, const QUuid &id)
{
    if (InvestmentRule *r = rule(ruleId))
        for (InvestmentCondition &c : r->conditions)
            if (c.id == id)
                return &c;
    return nullptr;
}

// The change is applied at once and only the redrawing waits. Until it runs, the old widgets still
// stand for rules that may be gone, which is why their handlers go by id and accept a null result.
void InvestmentCategoryEditor::changeRules(const std::function<void(QList<InvestmentRule> &)> &change)
{
    change(m_category.rules);
    // Queued: the button that asked goes with the redrawing.
    QMetaObject::invokeMethod(this, &InvestmentCategoryEditor::render, Qt::QueuedConnection);
}

// Replaces all widgets of the form, so it suits changes of structure, colour or history. Typing
// must go through refresh() instead, or the field being typed in would vanish under the cursor.
void InvestmentCategoryEditor::render()
{
    investmentviews::clearLayout(m_column);
    // Both lists point at widgets of the form just cleared, and refresh() walks through them, so
    // they must be emptied before new entries are added.
    m_warnings.clear();
    m_rows.clear();
    const InvestmentConfig config = stored();
    const InvestmentTracking tracking = config.trackingOrDefault();
    const IssueHistory *history = m_issues.history(m_org);
    // Made before the GitHub values and the condition rows, which take their menu entries from it.
    // Without a history it is made from an empty list.
    m_suggestions = InvestmentSuggestions::make(history ? history->issues.values() : QList<IssueRecord>());

    // The category itself.
    auto *details = new QFormLayout;
    auto *name = new QLineEdit(m_category.name, m_body);
    name->setObjectName(QStringLiteral("investmentCategoryName"));
    connect(name, &QLineEdit::textChanged, this, [this](const QString &text) { m_category.name = text; });
    details->addRow(QStringLiteral("Name"), name);
    auto *description = new QPlainTextEdit(m_category.details, m_body);
    description->setObjectName(QStringLiteral("investmentCategoryDetails"));
    // Grows downward as the text wraps onto more lines, from one; the sheet scrolls past that.
    kit::fitToLines(description, std::numeric_limits<int>::max());
    // Covers wrapping that changes with the text; RefitOnWidth below covers wrapping that changes
    // with the width. Each catches a case the other misses.
    connect(description->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, description,
            [description] { kit::fitToLines(description, std::numeric_limits<int>::max()); });
    new RefitOnWidth(description);
    connect(description, &QPlainTextEdit::textChanged, this, [this, description] { m_category.details = description->toPlainText(); });
    details->addRow(QStringLiteral("Description"), description);
    auto *targetRow = new QHBoxLayout;
    targetRow->setSpacing(4);
    auto *target = new QLineEdit(categoryeditor::targetText(m_category.target), m_body);
    target->setObjectName(QStringLiteral("investmentCategoryTarget"));
    target->setPlaceholderText(QStringLiteral("none"));
    target->setFixedWidth(60);
    target->setAlignment(Qt::AlignRight);
    // Waits until the editing ends, because half-typed numbers would be rewritten under the
    // cursor. The text is then set from the result, so "150" turns into "100" and text that is no
    // number goes back to the current target.
    connect(target, &QLineEdit::editingFinished, this, [this, target] {
        m_category.target = categoryeditor::targetFrom(target->text(), m_category.target);
        target->setText(categoryeditor::targetText(m_category.target));
    });
    targetRow->addWidget(target);
    targetRow->addWidget(kit::label(QStringLiteral("%"), TextStyle::Body, ThemeColor::TextSecondary, m_body));
    targetRow->addStretch(1);
    auto *targetLabel = new QLabel(QStringLiteral("Target share"), m_body);
    const QString targetHelp = QStringLiteral("How much of the work this category should be. The Investments page shows how far each "
                                              "is from its target.");
    targetLabel->setToolTip(targetHelp);
    target->setToolTip(targetHelp);
    details->addRow(targetLabel, targetRow);
    auto *swatches = new QHBoxLayout;
    swatches->setSpacing(6);
    // One swatch for each of the eight slots, 0 to 7.
    for (int slot = 0; slot < 8; ++slot) {
        // A slot counts as taken when another stored category has it. Leaving out this category's
        // own id keeps its present colour selectable.
        const bool used = std::any_of(config.categories.cbegin(), config.categories.cend(),
                                      [&](const InvestmentCategory &c) { return c.slot == slot && c.id != m_category.id; });
        auto *swatch = new SwatchButton(slot, m_category.slot == slot, used, m_body);
        // The ring is fixed when a swatch is made, so a new choice needs a redrawing. It is queued
        // because that redrawing removes the swatch being clicked.
        connect(swatch, &QAbstractButton::clicked, this, [this, slot] {
            m_category.slot = slot;
            QMetaObject::invokeMethod(this, &InvestmentCategoryEditor::render, Qt::QueuedConnection);
        });
        swatches->addWidget(swatch);
    }
    swatches->addStretch(1);
    details->addRow(QStringLiteral("Colour"), swatches);
    m_column->addLayout(details);

    // What stands for it on GitHub.
    if (tracking.onGitHub()) {
        auto *box = new QGroupBox(QStringLiteral("On GitHub"), m_body);
        auto *boxColumn = new QVBoxLayout(box);
        auto *row = new QHBoxLayout;
        row->addWidget(new QLabel(investmentsettings::kindWord(tracking), box));
        auto *value = new QLineEdit(m_category.githubValue.value_or(QString()), box);
        value->setObjectName(QStringLiteral("investmentGitHubValue"));
        // refresh() is needed here because a rule may begin or cease to repeat the GitHub value as
        // that value changes.
        connect(value, &QLineEdit::textChanged, this, [this](const QString &text) {
            m_category.githubValue = text;
            refresh();
        });
        row->addWidget(value, 1);
        auto *choices = menuButton(QStringLiteral("chevron.down"), QStringLiteral("Values seen on stored issues"), box);
        choices->setObjectName(QStringLiteral("investmentGitHubValues"));
        // For a tracked board field the options of the cached board are passed along when they are
        // known. The cut to the menu limit comes last, after the choices are put together.
        const QStringList offered
            = m_suggestions.githubValueChoices(tracking, categoryeditor::boardOptions(m_projects, m_org, tracking)).mid(0, menuLimit);
        for (const QString &text : offered)
            choices->menu()->addAction(text, this, [this, value, text] {
                m_category.githubValue = text;
                value->setText(text);
                refresh();
            });
        row->addWidget(choices);
        boxColumn->addLayout(row);
        boxColumn->addWidget(kit::label(categoryeditor::githubFooter(tracking), TextStyle::Caption, ThemeColor::TextSecondary, box)->wrapping());
        m_column->addWidget(box);
    }

    // The rules.
    for (const InvestmentRule &r : std::as_const(m_category.rules)) {
        const QUuid ruleId = r.id;
        auto *box = new QGroupBox(categoryeditor::ruleHeader(r, tracking.onGitHub()), m_body);
        box->setObjectName(QStringLiteral("investmentRule"));
        auto *boxColumn = new QVBoxLayout(box);
        for (const InvestmentCondition &c : r.conditions) {
            const QUuid conditionId = c.id;
            auto *row = new ConditionRow([this, ruleId, conditionId] { return condition(ruleId, conditionId); }, m_suggestions,
                                         [this, ruleId, conditionId] {
                                             // The list passed in is not used: rule() searches the
                                             // same m_category.rules, and the lookup happens when
                                             // the button is clicked. Removing the last condition
                                             // leaves the rule in place without conditions, and
                                             // such a rule is not counted as matching in the
                                             // footer.
                                             changeRules([&](QList<InvestmentRule> &) {
                                                 if (InvestmentRule *bound = rule(ruleId))
                                                     bound->conditions.removeIf(
                                                         [&](const InvestmentCondition &x) { return x.id == conditionId; });
                                             });
                                         },
                                         box);
            // Edits in a row are already in m_category when this signal arrives, so refresh()
            // counts with the new values.
            connect(row, &ConditionRow::changed, this, &InvestmentCategoryEditor::refresh);
            m_rows.append(row);
            boxColumn->addWidget(row);
        }
        auto *actions = new QHBoxLayout;
        auto *addCondition = new QPushButton(QStringLiteral("Add Condition"), box);
        addCondition->setObjectName(QStringLiteral("investmentAddCondition"));
        addCondition->setFlat(true);
        auto *removeRule = new QPushButton(QStringLiteral("Remove Rule"), box);
        removeRule->setObjectName(QStringLiteral("investmentRemoveRule"));
        removeRule->setFlat(true);
        kit::setTextColor(removeRule, ThemeColor::Red);
        actions->addWidget(addCondition);
        actions->addStretch(1);
        actions->addWidget(removeRule);
        boxColumn->addLayout(actions);
        // Shared by "Remove Rule" and by "Remove It" in the warning. Removing a rule that is
        // already gone changes nothing, so a second click before the redrawing does no harm.
        const auto dropRule = [this, ruleId] {
            changeRules([ruleId](QList<InvestmentRule> &rules) { rules.removeIf([ruleId](const InvestmentRule &x) { return x.id == ruleId; }); });
        };
        // The new condition starts as "label is" with an empty value and a new id, by which its
        // row will find it.
        connect(addCondition, &QPushButton::clicked, this, [this, ruleId] {
            changeRules([&](QList<InvestmentRule> &) {
                if (InvestmentRule *bound = rule(ruleId))
                    bound->conditions.append(InvestmentCondition{QUuid::createUuid(), QStringLiteral("label"), std::nullopt,
                                                                 QStringLiteral("isEqual"), QString()});
            });
        });
        connect(removeRule, &QPushButton::clicked, this, dropRule);
        // Built for each rule whether it applies or not, and shown or hidden by refresh(). That
        // way the warning can come and go while a value is typed, without a redrawing.
        auto *warning = new QWidget(box);
        warning->setObjectName(QStringLiteral("investmentRuleRepeats"));
        auto *warningRow = new QHBoxLayout(warning);
        warningRow->setContentsMargins(0, 0, 0, 0);
        warningRow->addWidget(kit::label(categoryeditor::repeatWarning(tracking), TextStyle::Caption, ThemeColor::Orange, warning));
        auto *removeIt = new QPushButton(QStringLiteral("Remove It"), warning);
        removeIt->setObjectName(QStringLiteral("investmentRemoveRepeatingRule"));
        removeIt->setFlat(true);
        kit::setTextColor(removeIt, ThemeColor::Link);
        connect(removeIt, &QPushButton::clicked, this, dropRule);
        warningRow->addWidget(removeIt);
        warningRow->addStretch(1);
        boxColumn->addWidget(warning);
        m_warnings.append({ruleId, warning});
        m_column->addWidget(box);
    }
    auto *last = new QWidget(m_body);
    auto *lastColumn = new QVBoxLayout(last);
    lastColumn->setContentsMargins(0, 0, 0, 0);
    auto *addRule = new QPushButton(QStringLiteral("Add Rule"), last);
    addRule->setObjectName(QStringLiteral("investmentAddRule"));
    connect(addRule, &QPushButton::clicked, this, [this] {
        // A new rule comes with one condition ready to fill in. Rule and condition each get an id
        // of their own, since both are looked up by id.
        changeRules([](QList<InvestmentRule> &rules) {
            rules.append(InvestmentRule{QUuid::createUuid(),
                                        {InvestmentCondition{QUuid::createUuid(), QStringLiteral("label"), std::nullopt,
                                                             QStringLiteral("isEqual"), QString()}}});
        });
    });
    lastColumn->addWidget(addRule, 0, Qt::AlignLeft);
    m_rulesFooter = kit::label(QString(), TextStyle::Caption, ThemeColor::TextSecondary, last)->wrapping();
    m_rulesFooter->setObjectName(QStringLiteral("investmentRulesFooter"));
    lastColumn->addWidget(m_rulesFooter);
    m_column->addWidget(last);
    m_column->addStretch(1);
    // Must come last: it fills the footer, decides which warnings show and updates the rows, all
    // of which have only just been made.
    refresh();
}

// Runs after each edit and goes through the stored issues, so its cost grows with the history. It
// changes texts and visibility but creates or removes no widgets, which keeps the focus in the
// field being edited.
void InvestmentCategoryEditor::refresh()
{
    const InvestmentConfig config = stored();
    const InvestmentTracking tracking = config.trackingOrDefault();
    const IssueHistory *history = m_issues.history(m_org);
    // Every pattern is tried on the stored issues first, so a row can say that its pattern runs
    // past the time limit; one that did is not tried again.
    if (history)
        for (const InvestmentRule &r : std::as_const(m_category.rules))
            for (const InvestmentCondition &c : r.conditions)
                if (c.op == QLatin1String("matches") && investments::patternState(c.value) == investments::PatternState::Fine)
                    for (const IssueRecord &issue : history->issues)
                        if (!investments::conditionMet(c, InvestmentItem::make(issue))
                            && investments::patternState(c.value) == investments::PatternState::RanOut)
                            break;
    // Counts with the edited copy placed into the stored configuration, so other categories are
    // taken as they are stored now.
    if (m_rulesFooter)
        m_rulesFooter->setText(categoryeditor::rulesFooter(m_category, config, history));
    // A rule that was just removed is not found, and its warning is left as it is until the
    // redrawing takes it away.
    for (const auto &[ruleId, warning] : std::as_const(m_warnings))
        if (const InvestmentRule *r = rule(ruleId))
            warning->setVisible(investments::ruleRepeatsGitHubValue(*r, m_category, tracking));
    // Comes after the patterns were tried above, so that each row reads the final state of its
    // pattern.
    for (ConditionRow *row : std::as_const(m_rows))
        row->refresh();
}

// Stores the copy whole: the category with the same id is replaced where it stands, so its place
// in the order is kept.
void InvestmentCategoryEditor::save()
{
    investments::update(m_configs, m_org, [edited = m_category](InvestmentConfig &c) {
        for (InvestmentCategory &x : c.categories) {
            if (x.id == edited.id) {
                x = edited;
                return;
            }
        }
        // Reached when no stored category has the id, as with a new category or one deleted
        // elsewhere while the dialog was open. It goes to the end, the last place in the order.
        c.categories.append(edited);
    });
    accept();
}

// Acts on the stored configuration and ignores the edits in the dialog. For a new category that
// was never stored no category is removed, and the dialog simply closes.
void InvestmentCategoryEditor::deleteCategory()
{
    investments::update(m_configs, m_org, [id = m_category.id](InvestmentConfig &c) {
        c.categories.removeIf([&id](const InvestmentCategory &x) { return x.id == id; });
        // Choices by hand that name this category go with it, so none is left pointing at an id
        // that no longer exists. erase() returns the next entry, which is why the loop header does
        // not advance the iterator itself.
        for (auto it = c.manual.begin(); it != c.manual.end();)
            it = it.value() == id ? c.manual.erase(it) : std::next(it);
    });
    accept();
}
