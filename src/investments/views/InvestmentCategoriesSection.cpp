/*
 * Draws the settings list of investment categories for one organisation and turns its buttons into
 * changes of that organisation's stored configuration. The free functions in investmentsettings
 * work out texts, counts and reorderings from the values passed to them, and the widget places the
 * results. rebuild() empties and refills m_content from the stores, while the problem label and
 * the tracking section sit outside it and survive. A click changes the stored settings, not the
 * widgets: the stores' change signals then queue another rebuild(). That detour matters because
 * the clicked button is itself among the widgets a redrawing takes away.
 */
#include "investments/views/InvestmentCategoriesSection.h"

#include "investments/InvestmentChange.h"
#include "investments/views/InvestmentCategoryEditor.h"
#include "investments/views/LayoutClearing.h"
#include "investments/views/InvestmentTrackingSection.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Symbols.h"
#include "ui/ChartPalette.h"
#include "ui/Interaction.h"
#include "ui/Kit.h"

#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace investmentsettings {

// The switch has no default, so a compiler that checks enum switches can report a kind added
// later. A field called Bucket gives "Bucket option"; callers that put the word inside a sentence
// lower its case themselves.
QString kindWord(const InvestmentTracking &tracking)
{
    switch (tracking.kind) {
    case InvestmentTracking::Kind::Labels:
        return QStringLiteral("Label");
    case InvestmentTracking::Kind::ProjectField:
        // Before a field is chosen there is no name to give the option.
        return tracking.field.isEmpty() ? QStringLiteral("Field option") : tracking.field + QStringLiteral(" option");
    case InvestmentTracking::Kind::Dovrin:
        break;
    }
    return {};
}

// An absent GitHub value and an empty one read the same: with no stored issues and two rules the
// result is "Label: not set · 0 stored issues · 2 rules to suggest".
QString subtitle(const InvestmentCategory &category, const InvestmentTracking &tracking, qsizetype stored)
{
    const qsizetype rules = category.rules.size();
    const QString rulesPhrase = rules == 1 ? QStringLiteral("1 rule") : QString::number(rules) + QStringLiteral(" rules");
    if (tracking.onGitHub()) {
        const QString value = category.githubValue && !category.githubValue->isEmpty() ? *category.githubValue
                                                                                       : QStringLiteral("not set");
        return kindWord(tracking) + QStringLiteral(": ") + value + QStringLiteral(" \u00b7 ") + QString::number(stored)
               + QStringLiteral(" stored issues \u00b7 ") + rulesPhrase + QStringLiteral(" to suggest");
    }
    return rulesPhrase + QStringLiteral(" \u00b7 ") + QString::number(stored) + QStringLiteral(" stored issues");
}

QString footer(const InvestmentTracking &tracking)
{
    const QString rest = QStringLiteral(" Rules only suggest a category when assigning. Choosing a category (right-click an "
                                        "issue, in its window, or Assign to Categories) writes it to GitHub after you confirm.");
    // Tested before the general GitHub case, whose sentence would otherwise name a field that
    // nobody has chosen yet.
    if (tracking.kind == InvestmentTracking::Kind::ProjectField && tracking.field.isEmpty())
        return QStringLiteral("Once a board and its field are chosen above, an issue's category is the one whose option it has "
                              "there on GitHub, else its parent's.")
               + rest;
    if (tracking.onGitHub())
        return QStringLiteral("An issue's category is the one whose ") + kindWord(tracking).toLower()
               + QStringLiteral(" it has on GitHub, else its parent's.") + rest;
    return QStringLiteral("An issue goes to the first category, top to bottom, with a rule matching it; failing that, one "
                          "matching its parent. Choosing a category by hand (right-click an issue, or in its window) "
                          "beats the rules.");
}

// Without a history the result is empty. An issue that no category takes is left out, so the
// counts can add up to less than the number of stored issues. A category with no issues has no
// entry, and readers get 0 for it through value().
QHash<QUuid, qsizetype> counts(const InvestmentConfig &config, const IssueHistory *history)
{
    QHash<QUuid, qsizetype> out;
    if (!history)
        return out;
    for (const IssueRecord &issue : history->issues) {
        // The parent stays null when the issue has none or when the parent is not itself in the
        // history; the issue is then placed on its own merits.
        const IssueRecord *parent = nullptr;
        if (issue.parentID)
            if (const auto found = history->issues.constFind(*issue.parentID); found != history->issues.cend())
                parent = &*found;
        if (const auto placed = investments::categoryAndSource(config, issue, parent))
            ++out[placed->category->id];
    }
    return out;
}

void move(InvestmentConfig &config, qsizetype index, int offset)
{
    // Both ends are checked because the index was captured when the row was drawn, and the list
    // may have become shorter before a queued redrawing runs. Index 0 with offset -1 gives target
    // -1 and changes nothing; index 2 of three with offset 1 gives 3, which is also outside.
    const qsizetype target = index + offset;
    if (index < 0 || index >= config.categories.size() || target < 0 || target >= config.categories.size())
        return;
    config.categories.swapItemsAt(index, target);
}

// The category is only returned, not added to the configuration. Its fresh id is what lets the
// editor's save tell it from the stored ones and append it.
InvestmentCategory newCategory(const InvestmentConfig &config)
{
    InvestmentCategory category;
    category.id = QUuid::createUuid();
    category.name = QStringLiteral("New category");
    category.slot = config.freeSlot().value_or(0);
    return category;
}

} // namespace investmentsettings

namespace investmentsettings {

// Without a history there is nothing to compare with, so the list is empty.
QList<InvestmentChange> handChoicesToWrite(const InvestmentConfig &config, const IssueHistory *history)
{
    QList<InvestmentChange> changes;
    if (!history)
        return changes;
    // The map goes from issue id to category id, and either end may be gone by now. Such a choice
    // is skipped here but stays in the configuration.
    for (auto it = config.manual.cbegin(); it != config.manual.cend(); ++it) {
        const auto issue = history->issues.constFind(it.key());
        const InvestmentCategory *category = config.category(it.value());
        if (issue == history->issues.cend() || !category)
            continue;
        // An empty result means this issue needs no write, so the list can be shorter than the map
        // of choices.
        if (std::optional<InvestmentChange> change = InvestmentChange::make(*issue, *category, config))
            changes.append(std::move(*change));
    }
    return changes;
}

} // namespace investmentsettings

namespace {

QPixmap swatch(int slot)
{
    QPixmap pixmap(12, 12);
    // A new pixmap starts with undefined contents, so without this fill the corners outside the
    // rounded square could show garbage.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(chart::paletteColor(slot));
    painter.drawRoundedRect(QRectF(0, 0, 12, 12), 3, 3);
    return pixmap;
}

const QString presetDescription = QStringLiteral(
    "New things, improving things, keeping the lights on and productivity, from common issue labels and issue types.");

} // namespace

// The layouts must exist before the first rebuild(), which fills m_content and sets the text of
// m_problem.
InvestmentCategoriesSection::InvestmentCategoriesSection(OrgConfigStore &configs, IssueStore &issues, QString org,
                                                         ProjectStore *projects, InvestmentPrompt *prompt, QWidget *parent)
    : QWidget(parent), m_configs(configs), m_issues(issues), m_projects(projects), m_prompt(prompt), m_org(std::move(org))
{
    setObjectName(QStringLiteral("investmentCategoriesSection"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_problem = kit::label(QString(), TextStyle::Callout, ThemeColor::Red, this)->wrapping();
    m_problem->setObjectName(QStringLiteral("investmentSettingsProblem"));
    column->addWidget(m_problem);
    // Kept across redrawings: it loads the boards once while shown.
    column->addWidget(new InvestmentTrackingSection(m_configs, m_projects, m_org, this));
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_content);
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        // An empty name counts as a change that concerns this organisation too. The redrawing is
        // queued because the change may come from a button of this section, which must outlive its
        // own click handler.
        if (changed.isEmpty() || changed == m_org)
            QMetaObject::invokeMethod(this, &InvestmentCategoriesSection::rebuild, Qt::QueuedConnection);
    });
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_org)
            QMetaObject::invokeMethod(this, &InvestmentCategoriesSection::rebuild, Qt::QueuedConnection);
    });
    rebuild();
}

// Read from the store at each call; the section keeps no copy that could fall behind.
InvestmentConfig InvestmentCategoriesSection::config() const
{
    return investments::effectiveConfig(m_configs.config(m_org).get<InvestmentSettings>().investments);
}

// Does not redraw by itself: the redrawing follows from configChanged, so edits made here and
// elsewhere take the same way back to the screen.
void InvestmentCategoriesSection::update(const std::function<void(InvestmentConfig &)> &change)
{
    investments::update(m_configs, m_org, change);
}

// Works from one reading of the configuration, so the rows, the counts and the buttons of a
// drawing agree with each other. It destroys the previous rows and buttons, so their click
// handlers must reach it through a queued call.
void InvestmentCategoriesSection::rebuild()
{
    investmentviews::clearLayout(m_content);
    const InvestmentConfig investments = config();
    const InvestmentTracking tracking = investments.trackingOrDefault();
    // The local variable called investments does not hide the namespace here, since a name before
    // :: is looked up among namespaces and types only.
    const std::optional<QString> problem = investments::readProblem(m_configs, m_org);
    m_problem->setText(problem.value_or(QString()));
    m_problem->setVisible(problem.has_value());

    // The categories.
    m_content->addWidget(kit::label(QStringLiteral("Investment categories"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    // May be null; each row then shows 0 stored issues and the button that writes to GitHub is not
    // offered.
    const IssueHistory *history = m_issues.history(m_org);
    const QHash<QUuid, qsizetype> stored = investmentsettings::counts(investments, history);
    for (qsizetype i = 0; i < investments.categories.size(); ++i) {
        const InvestmentCategory &category = investments.categories.at(i);
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("investmentCategoryRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        auto *colour = new QLabel(row);
        colour->setPixmap(swatch(category.slot));
        line->addWidget(colour);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(kit::label(category.name, TextStyle::Body, ThemeColor::TextPrimary, row));
        // Under GitHub tracking a category without a value has nothing to stand for it there, so
        // its subtitle turns orange. Under in-app tracking the value does not matter.
        const bool missing = tracking.onGitHub() && (!category.githubValue || category.githubValue->isEmpty());
        auto *sub = kit::label(investmentsettings::subtitle(category, tracking, stored.value(category.id)), TextStyle::Caption,
                               missing ? ThemeColor::Orange : ThemeColor::TextSecondary, row);
        sub->setObjectName(QStringLiteral("investmentCategorySubtitle"));
        sub->setProperty("missing", missing);
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        auto *up = new QToolButton(row);
        up->setIcon(Symbols::icon(u"arrow.up"));
        up->setAccessibleName(QStringLiteral("Move up"));
        up->setAutoRaise(true);
        up->setToolTip(QStringLiteral("Move up: higher categories win when several match"));
        up->setEnabled(i > 0);
        auto *down = new QToolButton(row);
        down->setIcon(Symbols::icon(u"arrow.down"));
        down->setAccessibleName(QStringLiteral("Move down"));
        down->setAutoRaise(true);
        down->setToolTip(QStringLiteral("Move down"));
        down->setEnabled(i + 1 < investments.categories.size());
        auto *editButton = new QPushButton(QStringLiteral("Edit"), row);
        editButton->setObjectName(QStringLiteral("investmentEditCategory"));
        editButton->setFlat(true);
        line->addWidget(up);
        line->addWidget(down);
        line->addWidget(editButton);
        // The row's position is captured, not the category: move() checks it against the
        // configuration as it is when the click arrives.
        connect(up, &QToolButton::clicked, this, [this, i] { update([i](InvestmentConfig &c) { investmentsettings::move(c, i, -1); }); });
        connect(down, &QToolButton::clicked, this, [this, i] { update([i](InvestmentConfig &c) { investmentsettings::move(c, i, 1); }); });
        // Queued: the button goes with the redrawing that a stored edit brings, so it must not be
        // on the stack while the editor runs.
        connect(editButton, &QPushButton::clicked, this, [this, category] {
            QMetaObject::invokeMethod(this, [this, category] { edit(category); }, Qt::QueuedConnection);
        });
        m_content->addWidget(row);
    }

    auto *actions = new QWidget(this);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto *add = new QPushButton(QStringLiteral("Add Category"), actions);
    add->setObjectName(QStringLiteral("investmentAddCategory"));
    add->setEnabled(investments.freeSlot().has_value());
    if (!investments.freeSlot())
        add->setToolTip(QStringLiteral("Eight categories at most, one per chart colour"));
    // The configuration is copied into the handler, and the new category takes its slot and id
    // from it at the click. A stored change brings a new button with a new copy.
    connect(add, &QPushButton::clicked, this, [this, investments] {
        QMetaObject::invokeMethod(this, [this, added = investmentsettings::newCategory(investments)] { edit(added); },
                                  Qt::QueuedConnection);
    });
    actionRow->addWidget(add);
    auto *preset = new QPushButton(QStringLiteral("Start From Preset"), actions);
    preset->setObjectName(QStringLiteral("investmentPreset"));
    auto *presets = new QMenu(preset);
    presets->addAction(QStringLiteral("Balance framework"), this, &InvestmentCategoriesSection::confirmPreset);
    preset->setMenu(presets);
    actionRow->addWidget(preset);
    actionRow->addStretch(1);
    // With no choices by hand neither button appears. Writing also needs GitHub tracking, a prompt
    // to confirm through and a history to find the issues in; clearing needs none of these.
    if (!investments.manual.isEmpty()) {
        const QString count = QString::number(investments.manual.size());
        if (tracking.onGitHub() && m_prompt && history) {
            auto *write = new QPushButton(QStringLiteral("Write ") + count + QStringLiteral(" Chosen in Dovrin to GitHub"), actions);
            write->setObjectName(QStringLiteral("investmentWriteManual"));
            connect(write, &QPushButton::clicked, this, &InvestmentCategoriesSection::writeHandChoices);
            actionRow->addWidget(write);
        }
        auto *clear = new QPushButton(QStringLiteral("Clear ") + count + QStringLiteral(" Chosen by Hand"), actions);
        clear->setObjectName(QStringLiteral("investmentClearManual"));
        connect(clear, &QPushButton::clicked, this, [this] { investments::clearManualCategories(m_configs, m_org); });
        actionRow->addWidget(clear);
    }
    m_content->addWidget(actions);
    auto *footer = kit::label(investmentsettings::footer(tracking), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    footer->setObjectName(QStringLiteral("investmentCategoriesFooter"));
    m_content->addWidget(footer);
}

// The list is worked out at the click, not at the last drawing. The button counts all choices by
// hand, while fewer may be submitted: of 5 choices, one for an issue no longer stored and two
// already right on GitHub leave 2.
void InvestmentCategoriesSection::writeHandChoices()
{
    if (!m_prompt)
        return;
    // The choices stay recorded: the confirmation decides what reaches GitHub.
    m_prompt->submit(investmentsettings::handChoicesToWrite(config(), m_issues.history(m_org)), m_org, m_configs);
}

// Returns at once, since open() does not wait for an answer. The box deletes itself when closed,
// and the configuration changes only if the replace button is clicked.
void InvestmentCategoriesSection::confirmPreset()
{
    auto *ask = new QMessageBox(QMessageBox::Warning, QStringLiteral("Balance framework"),
                                QStringLiteral("Replace the categories with Balance framework?"), QMessageBox::Cancel, this);
    ask->setObjectName(QStringLiteral("investmentPresetConfirmation"));
    ask->setInformativeText(presetDescription + QStringLiteral(" Your categories and choices made by hand are replaced."));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *replace = kit::addDestructiveButton(ask, QStringLiteral("Replace Categories"));
    replace->setObjectName(QStringLiteral("investmentReplaceCategories"));
    connect(replace, &QPushButton::clicked, this, [this] {
        // The whole configuration: the preset's categories, no choices by hand, no tracking.
        update([](InvestmentConfig &c) { c = InvestmentConfig::defaultConfig(); });
    });
    ask->open();
}

// exec() runs its own event loop, in which this section may be destroyed, so nothing after it may
// touch a member. The editor's constructor takes the category by value and does not depend on the
// reference during that time.
void InvestmentCategoriesSection::edit(const InvestmentCategory &category)
{
    // The pane may go while the sheet runs (its window closed): the sheet is let go only if it is
    // still there.
    const QPointer<InvestmentCategoryEditor> sheet = new InvestmentCategoryEditor(m_configs, m_issues, m_projects, m_org, category, this);
    sheet->exec();
    // Deleting null does nothing, which covers the sheet having gone together with its parent.
    delete sheet.data();
}
