#include "investments/views/InvestmentCategoriesSection.h"

#include "investments/InvestmentChange.h"
#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "issues/IssueStore.h"
#include "org/OrgConfigStore.h"
#include "ui/ChartPalette.h"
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
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace investmentsettings {

QString kindWord(const InvestmentTracking &tracking)
{
    switch (tracking.kind) {
    case InvestmentTracking::Kind::Labels:
        return QStringLiteral("Label");
    case InvestmentTracking::Kind::ProjectField:
        return tracking.field + QStringLiteral(" option");
    case InvestmentTracking::Kind::Dovrin:
        break;
    }
    return {};
}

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
    if (tracking.onGitHub())
        return QStringLiteral("An issue's category is the one whose ") + kindWord(tracking).toLower()
               + QStringLiteral(" it has on GitHub, else its parent's. Rules only suggest a category when assigning. "
                                "Choosing a category (right-click an issue, in its window, or Assign to Categories) "
                                "writes it to GitHub after you confirm.");
    return QStringLiteral("An issue goes to the first category, top to bottom, with a rule matching it; failing that, one "
                          "matching its parent. Choosing a category by hand (right-click an issue, or in its window) "
                          "beats the rules.");
}

QHash<QUuid, qsizetype> counts(const InvestmentConfig &config, const IssueHistory *history)
{
    QHash<QUuid, qsizetype> out;
    if (!history)
        return out;
    for (const IssueRecord &issue : history->issues) {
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
    const qsizetype target = index + offset;
    if (index < 0 || index >= config.categories.size() || target < 0 || target >= config.categories.size())
        return;
    config.categories.swapItemsAt(index, target);
}

InvestmentCategory newCategory(const InvestmentConfig &config)
{
    InvestmentCategory category;
    category.id = QUuid::createUuid();
    category.name = QStringLiteral("New category");
    category.slot = config.freeSlot().value_or(0);
    return category;
}

} // namespace investmentsettings

namespace {

QPixmap swatch(int slot)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(chart::paletteColor(slot));
    return pixmap;
}

} // namespace

InvestmentCategoriesSection::InvestmentCategoriesSection(OrgConfigStore &configs, IssueStore &issues, QString org,
                                                         QWidget *parent)
    : QWidget(parent), m_configs(configs), m_issues(issues), m_org(std::move(org))
{
    setObjectName(QStringLiteral("investmentCategoriesSection"));
    m_content = new QVBoxLayout(this);
    m_content->setContentsMargins(0, 0, 0, 0);
    connect(&m_configs, &OrgConfigStore::configChanged, this, [this](const QString &changed) {
        if (changed.isEmpty() || changed == m_org)
            QMetaObject::invokeMethod(this, &InvestmentCategoriesSection::rebuild, Qt::QueuedConnection);
    });
    connect(&m_issues, &IssueStore::historyChanged, this, [this](const QString &login) {
        if (login == m_org)
            QMetaObject::invokeMethod(this, &InvestmentCategoriesSection::rebuild, Qt::QueuedConnection);
    });
    rebuild();
}

InvestmentConfig InvestmentCategoriesSection::config() const
{
    return investments::effectiveConfig(m_configs.config(m_org).get<InvestmentSettings>().investments);
}

void InvestmentCategoriesSection::update(const std::function<void(InvestmentConfig &)> &change)
{
    investments::update(m_configs, m_org, change);
}

void InvestmentCategoriesSection::rebuild()
{
    while (QLayoutItem *item = m_content->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->setObjectName(QString());
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const InvestmentConfig investments = config();
    const InvestmentTracking tracking = investments.trackingOrDefault();

    // Where categories live.
    auto *trackingBox = new QWidget(this);
    auto *trackingColumn = new QVBoxLayout(trackingBox);
    trackingColumn->setContentsMargins(0, 0, 0, 0);
    trackingColumn->addWidget(kit::label(QStringLiteral("How we track investments"), TextStyle::Headline,
                                         ThemeColor::TextPrimary, trackingBox));
    auto *kind = new QComboBox(trackingBox);
    kind->setObjectName(QStringLiteral("investmentTracking"));
    kind->addItems({QStringLiteral("In Dovrin"), QStringLiteral("GitHub labels"), QStringLiteral("A board field")});
    kind->setCurrentIndex(int(tracking.kind));
    trackingColumn->addWidget(kind);
    auto *boardRow = new QHBoxLayout;
    auto *board = new QSpinBox(trackingBox);
    board->setObjectName(QStringLiteral("investmentBoardNumber"));
    board->setRange(0, 1000000);
    board->setPrefix(QStringLiteral("Board #"));
    board->setValue(int(tracking.projectNumber));
    auto *field = new QLineEdit(tracking.field, trackingBox);
    field->setObjectName(QStringLiteral("investmentBoardField"));
    field->setPlaceholderText(QStringLiteral("Field"));
    auto *useBoard = new QPushButton(QStringLiteral("Use This Field"), trackingBox);
    useBoard->setObjectName(QStringLiteral("investmentUseBoardField"));
    boardRow->addWidget(board);
    boardRow->addWidget(field, 1);
    boardRow->addWidget(useBoard);
    trackingColumn->addLayout(boardRow);
    const bool onBoard = tracking.kind == InvestmentTracking::Kind::ProjectField;
    board->setVisible(onBoard);
    field->setVisible(onBoard);
    useBoard->setVisible(onBoard);
    if (tracking.kind == InvestmentTracking::Kind::Dovrin)
        trackingColumn->addWidget(kit::label(QStringLiteral("Categories come from the rules below and choices made in Dovrin, "
                                                            "and nothing is written to GitHub."),
                                             TextStyle::Caption, ThemeColor::TextSecondary, trackingBox)
                                      ->wrapping());
    connect(kind, &QComboBox::currentIndexChanged, this, [this, board, field, useBoard](int index) {
        if (index == int(InvestmentTracking::Kind::ProjectField)) {
            board->show();
            field->show();
            useBoard->show();
            return;
        }
        update([index](InvestmentConfig &c) {
            c.tracking = index == int(InvestmentTracking::Kind::Labels) ? InvestmentTracking::labels() : InvestmentTracking::dovrin();
        });
    });
    connect(useBoard, &QPushButton::clicked, this, [this, board, field] {
        const QString name = field->text().trimmed();
        if (board->value() <= 0 || name.isEmpty())
            return;
        update([number = board->value(), name](InvestmentConfig &c) {
            const QString title = c.tracking && c.tracking->projectNumber == number ? c.tracking->projectTitle : QString();
            c.tracking = InvestmentTracking::projectFieldOf(number, title, name);
        });
    });
    m_content->addWidget(trackingBox);

    // The categories.
    m_content->addWidget(kit::label(QStringLiteral("Investment categories"), TextStyle::Headline, ThemeColor::TextPrimary, this));
    const QHash<QUuid, qsizetype> stored = investmentsettings::counts(investments, m_issues.history(m_org));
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
        const bool missing = tracking.onGitHub() && (!category.githubValue || category.githubValue->isEmpty());
        auto *sub = kit::label(investmentsettings::subtitle(category, tracking, stored.value(category.id)), TextStyle::Caption,
                               missing ? ThemeColor::Orange : ThemeColor::TextSecondary, row);
        sub->setObjectName(QStringLiteral("investmentCategorySubtitle"));
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        auto *up = new QToolButton(row);
        up->setText(QStringLiteral("\u2191"));
        up->setToolTip(QStringLiteral("Move up: higher categories win when several match"));
        up->setEnabled(i > 0);
        auto *down = new QToolButton(row);
        down->setText(QStringLiteral("\u2193"));
        down->setToolTip(QStringLiteral("Move down"));
        down->setEnabled(i + 1 < investments.categories.size());
        auto *editButton = new QPushButton(QStringLiteral("Edit"), row);
        editButton->setFlat(true);
        line->addWidget(up);
        line->addWidget(down);
        line->addWidget(editButton);
        connect(up, &QToolButton::clicked, this, [this, i] { update([i](InvestmentConfig &c) { investmentsettings::move(c, i, -1); }); });
        connect(down, &QToolButton::clicked, this, [this, i] { update([i](InvestmentConfig &c) { investmentsettings::move(c, i, 1); }); });
        connect(editButton, &QPushButton::clicked, this, [this, category] { edit(category); });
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
    connect(add, &QPushButton::clicked, this, [this, investments] { edit(investmentsettings::newCategory(investments)); });
    actionRow->addWidget(add);
    auto *preset = new QPushButton(QStringLiteral("Start From Preset"), actions);
    auto *presets = new QMenu(preset);
    presets->addAction(QStringLiteral("Balance framework"), this, [this] {
        QMessageBox ask(QMessageBox::Warning, QStringLiteral("Replace the categories with Balance framework?"),
                        QStringLiteral("New things, improving things, keeping the lights on and productivity, from common "
                                       "issue labels and issue types. Your categories and choices made by hand are replaced."),
                        QMessageBox::Cancel, this);
        QPushButton *replace = ask.addButton(QStringLiteral("Replace Categories"), QMessageBox::DestructiveRole);
        ask.exec();
        if (ask.clickedButton() == replace)
            update([](InvestmentConfig &c) { c = InvestmentConfig::defaultConfig(); });
    });
    preset->setMenu(presets);
    actionRow->addWidget(preset);
    actionRow->addStretch(1);
    if (!investments.manual.isEmpty()) {
        auto *clear = new QPushButton(QStringLiteral("Clear ") + QString::number(investments.manual.size())
                                          + QStringLiteral(" Chosen by Hand"),
                                      actions);
        clear->setObjectName(QStringLiteral("investmentClearManual"));
        connect(clear, &QPushButton::clicked, this, [this] { investments::clearManualCategories(m_configs, m_org); });
        actionRow->addWidget(clear);
    }
    m_content->addWidget(actions);
    auto *footer = kit::label(investmentsettings::footer(tracking), TextStyle::Caption, ThemeColor::TextSecondary, this)->wrapping();
    footer->setObjectName(QStringLiteral("investmentCategoriesFooter"));
    m_content->addWidget(footer);
}

void InvestmentCategoriesSection::edit(const InvestmentCategory &category)
{
    const InvestmentConfig investments = config();
    const InvestmentTracking tracking = investments.trackingOrDefault();
    QDialog sheet(this);
    sheet.setObjectName(QStringLiteral("investmentCategoryEditor"));
    auto *form = new QFormLayout(&sheet);
    auto *name = new QLineEdit(category.name, &sheet);
    auto *details = new QLineEdit(category.details, &sheet);
    auto *target = new QDoubleSpinBox(&sheet);
    target->setRange(0, 100);
    target->setSuffix(QStringLiteral("%"));
    target->setSpecialValueText(QStringLiteral("none"));
    target->setValue(category.target.value_or(0) * 100);
    auto *colour = new QComboBox(&sheet);
    for (int slot = 0; slot < 8; ++slot) {
        const bool taken = std::any_of(investments.categories.cbegin(), investments.categories.cend(),
                                       [&](const InvestmentCategory &c) { return c.slot == slot && c.id != category.id; });
        colour->addItem(QIcon(swatch(slot)), taken ? QStringLiteral("Used by another category") : QString(), slot);
    }
    colour->setCurrentIndex(std::clamp(category.slot, 0, 7));
    form->addRow(QStringLiteral("Name"), name);
    form->addRow(QStringLiteral("Description"), details);
    form->addRow(QStringLiteral("Target share"), target);
    form->addRow(QStringLiteral("Colour"), colour);
    QLineEdit *github = nullptr;
    if (tracking.onGitHub()) {
        github = new QLineEdit(category.githubValue.value_or(QString()), &sheet);
        github->setObjectName(QStringLiteral("investmentGitHubValue"));
        // The values seen on stored issues, offered as the user types.
        QList<IssueRecord> issues;
        if (const IssueHistory *history = m_issues.history(m_org))
            issues = history->issues.values();
        auto *completer = new QCompleter(InvestmentSuggestions::make(issues).githubValueChoices(tracking), github);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        github->setCompleter(completer);
        form->addRow(QStringLiteral("On GitHub"), github);
    }
    // The rules: each holds when all its conditions do.
    QList<InvestmentRule> rules = category.rules;
    auto *rulesBox = new QWidget(&sheet);
    auto *rulesColumn = new QVBoxLayout(rulesBox);
    rulesColumn->setContentsMargins(0, 0, 0, 0);
    std::function<void()> drawRules;
    drawRules = [&] {
        while (QLayoutItem *item = rulesColumn->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        const QString ruleTitle = tracking.onGitHub() ? QStringLiteral("Suggestion rule") : QStringLiteral("Rule");
        for (qsizetype r = 0; r < rules.size(); ++r) {
            auto *ruleBox = new QWidget(rulesBox);
            ruleBox->setObjectName(QStringLiteral("investmentRule"));
            auto *ruleColumn = new QVBoxLayout(ruleBox);
            ruleColumn->addWidget(kit::label(ruleTitle + QStringLiteral(" ") + QString::number(r + 1)
                                                 + QStringLiteral(": all of these"),
                                             TextStyle::Headline, ThemeColor::TextPrimary, ruleBox));
            for (qsizetype k = 0; k < rules[r].conditions.size(); ++k) {
                InvestmentCondition &condition = rules[r].conditions[k];
                auto *line = new QHBoxLayout;
                auto *fieldBox = new QComboBox(ruleBox);
                const QStringList shown{QStringLiteral("Label"), QStringLiteral("Title"), QStringLiteral("Branch"),
                                        QStringLiteral("Repository"), QStringLiteral("Author"), QStringLiteral("Issue type"),
                                        QStringLiteral("Milestone"), QStringLiteral("Project field")};
                for (std::size_t f = 0; f < std::size(investment::fields); ++f) {
                    const QString stored = QString::fromLatin1(investment::fields[f].data(), qsizetype(investment::fields[f].size()));
                    // Branch and author only stand in stored configurations.
                    if ((stored == QLatin1String("branch") || stored == QLatin1String("author")) && condition.field != stored)
                        continue;
                    fieldBox->addItem(shown.at(qsizetype(f)), stored);
                }
                fieldBox->setCurrentIndex(std::max(0, fieldBox->findData(condition.field)));
                auto *opBox = new QComboBox(ruleBox);
                const QStringList ops{QStringLiteral("is"), QStringLiteral("contains"), QStringLiteral("starts with"),
                                      QStringLiteral("matches regex")};
                for (std::size_t o = 0; o < std::size(investment::operations); ++o)
                    opBox->addItem(ops.at(qsizetype(o)),
                                   QString::fromLatin1(investment::operations[o].data(), qsizetype(investment::operations[o].size())));
                opBox->setCurrentIndex(std::max(0, opBox->findData(condition.op)));
                auto *boardField = new QLineEdit(condition.projectField.value_or(QString()), ruleBox);
                boardField->setPlaceholderText(QStringLiteral("The board field to compare, such as Bucket"));
                boardField->setVisible(condition.field == QLatin1String("projectField"));
                auto *value = new QLineEdit(condition.value, ruleBox);
                value->setPlaceholderText(QStringLiteral("Value"));
                auto *remove = new QToolButton(ruleBox);
                remove->setText(QStringLiteral("\u2212"));
                remove->setToolTip(QStringLiteral("Remove condition"));
                line->addWidget(fieldBox);
                line->addWidget(boardField);
                line->addWidget(opBox);
                line->addWidget(value, 1);
                line->addWidget(remove);
                ruleColumn->addLayout(line);
                QObject::connect(fieldBox, &QComboBox::currentIndexChanged, ruleBox, [&, r, k, fieldBox, boardField] {
                    rules[r].conditions[k].field = fieldBox->currentData().toString();
                    boardField->setVisible(rules[r].conditions[k].field == QLatin1String("projectField"));
                });
                QObject::connect(opBox, &QComboBox::currentIndexChanged, ruleBox,
                                 [&, r, k, opBox] { rules[r].conditions[k].op = opBox->currentData().toString(); });
                QObject::connect(value, &QLineEdit::textChanged, ruleBox, [&, r, k](const QString &text) { rules[r].conditions[k].value = text; });
                QObject::connect(boardField, &QLineEdit::textChanged, ruleBox, [&, r, k](const QString &text) {
                    rules[r].conditions[k].projectField = text.isEmpty() ? std::nullopt : std::optional(text);
                });
                QObject::connect(remove, &QToolButton::clicked, ruleBox, [&, r, k] {
                    rules[r].conditions.removeAt(k);
                    QMetaObject::invokeMethod(&sheet, drawRules, Qt::QueuedConnection);
                });
            }
            auto *ruleButtons = new QHBoxLayout;
            auto *addCondition = new QPushButton(QStringLiteral("Add Condition"), ruleBox);
            auto *removeRule = new QPushButton(QStringLiteral("Remove Rule"), ruleBox);
            ruleButtons->addWidget(addCondition);
            ruleButtons->addWidget(removeRule);
            ruleButtons->addStretch(1);
            ruleColumn->addLayout(ruleButtons);
            QObject::connect(addCondition, &QPushButton::clicked, ruleBox, [&, r] {
                rules[r].conditions.append(InvestmentCondition{QUuid::createUuid(), QStringLiteral("label"), std::nullopt,
                                                               QStringLiteral("isEqual"), QString()});
                QMetaObject::invokeMethod(&sheet, drawRules, Qt::QueuedConnection);
            });
            QObject::connect(removeRule, &QPushButton::clicked, ruleBox, [&, r] {
                rules.removeAt(r);
                QMetaObject::invokeMethod(&sheet, drawRules, Qt::QueuedConnection);
            });
            rulesColumn->addWidget(ruleBox);
        }
        auto *addRule = new QPushButton(QStringLiteral("Add Rule"), rulesBox);
        addRule->setObjectName(QStringLiteral("investmentAddRule"));
        QObject::connect(addRule, &QPushButton::clicked, rulesBox, [&] {
            rules.append(InvestmentRule{QUuid::createUuid(),
                                        {InvestmentCondition{QUuid::createUuid(), QStringLiteral("label"), std::nullopt,
                                                             QStringLiteral("isEqual"), QString()}}});
            QMetaObject::invokeMethod(&sheet, drawRules, Qt::QueuedConnection);
        });
        rulesColumn->addWidget(addRule);
    };
    drawRules();
    form->addRow(rulesBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, &sheet);
    QPushButton *done = buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole);
    const bool stored = investments.category(category.id) != nullptr;
    QPushButton *remove = stored ? buttons->addButton(QStringLiteral("Delete Category"), QDialogButtonBox::DestructiveRole) : nullptr;
    bool deleting = false;
    connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    connect(done, &QPushButton::clicked, &sheet, &QDialog::accept);
    if (remove)
        connect(remove, &QPushButton::clicked, &sheet, [&] {
            deleting = true;
            sheet.accept();
        });
    if (sheet.exec() != QDialog::Accepted)
        return;
    if (deleting) {
        update([id = category.id](InvestmentConfig &c) {
            c.categories.removeIf([&id](const InvestmentCategory &x) { return x.id == id; });
        });
        return;
    }
    InvestmentCategory edited = category;
    edited.rules = rules;
    edited.name = name->text().trimmed().isEmpty() ? category.name : name->text().trimmed();
    edited.details = details->text();
    edited.target = target->value() > 0 ? std::optional(target->value() / 100) : std::nullopt;
    edited.slot = colour->currentData().toInt();
    if (github)
        edited.githubValue = github->text().trimmed().isEmpty() ? std::nullopt : std::optional(github->text().trimmed());
    update([edited](InvestmentConfig &c) {
        for (InvestmentCategory &x : c.categories) {
            if (x.id == edited.id) {
                x = edited;
                return;
            }
        }
        c.categories.append(edited);
    });
}
