#pragma once

#include "investments/InvestmentChange.h"

#include <QDialog>
#include <QLocale>

#include <functional>
#include <optional>

class IssueStore;
class OrgConfigStore;
class ProjectStore;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace categoryeditor {

//! The target as a whole percent, halves away from zero (0.125 shows 13); empty for none.
QString targetText(const std::optional<double> &target, const QLocale &locale = QLocale());
//! What an entered target means: none for an empty field, 0 or less; at most 100 percent; a
//! fraction of a percent is kept. An entry that is no number leaves `current`.
std::optional<double> targetFrom(const QString &text, const std::optional<double> &current, const QLocale &locale = QLocale());
//! "Rule" or "Suggestion rule", with ": all of these" when it has more than one condition.
QString ruleHeader(const InvestmentRule &rule, bool onGitHub);
//! "This rule only repeats the label, so it never suggests anything."
QString repeatWarning(const InvestmentTracking &tracking);
//! The footer under the rules: how many stored issues the edited category's rules match, and how
//! many would land in it, in the app; what rules are for under GitHub tracking.
QString rulesFooter(const InvestmentCategory &edited, const InvestmentConfig &stored, const IssueHistory *history);
//! The tracked field's options in the cached board's order; none when the board or field is not cached.
std::optional<QStringList> boardOptions(const ProjectStore *projects, const QString &org, const InvestmentTracking &tracking);
//! The footer of the "On GitHub" section.
QString githubFooter(const InvestmentTracking &tracking);
//! The entries of a condition's field menu: the six fields offered, and "branch" or "author" last
//! while the condition has it.
QList<std::pair<QString, QString>> fieldChoices(const QString &current);

} // namespace categoryeditor

//! One condition of a rule: its field (with a board field's name), operator and value, with the
//! values seen in the stored history to pick from. Every change is written through at once to the
//! condition it is bound to.
class ConditionRow final : public QWidget
{
    Q_OBJECT

public:
    //! `condition` finds the bound condition in the editor's working copy (null once it is gone).
    ConditionRow(std::function<InvestmentCondition *()> condition, const InvestmentSuggestions &suggestions,
                 std::function<void()> onRemove, QWidget *parent = nullptr);

    //! The suggestions of the value menu as offered now (the first 40).
    QStringList valueChoices() const;
    //! Shows or hides the note of a pattern that ran past its time limit.
    void refresh();

Q_SIGNALS:
    void changed();

private:
    void fill();

    std::function<InvestmentCondition *()> m_condition;
    const InvestmentSuggestions &m_suggestions;
    QComboBox *m_field;
    QLineEdit *m_boardField;
    QToolButton *m_boardFields;
    QComboBox *m_op;
    QLineEdit *m_value;
    QToolButton *m_values;
    QLabel *m_runaway;
};

//! The sheet that edits one investment category as a working copy: its name, description, target
//! and colour, its GitHub value under GitHub tracking, and its rules; Done stores it, Cancel drops
//! it, Delete Category removes it with the choices made by hand for it.
class InvestmentCategoryEditor final : public QDialog
{
    Q_OBJECT

public:
    InvestmentCategoryEditor(OrgConfigStore &configs, IssueStore &issues, const ProjectStore *projects, QString org,
                             InvestmentCategory category, QWidget *parent = nullptr);

    const InvestmentCategory &category() const { return m_category; }

    void save();
    void deleteCategory();

private:
    InvestmentConfig stored() const;
    void render();
    void refresh();
    InvestmentRule *rule(const QUuid &id);
    InvestmentCondition *condition(const QUuid &rule, const QUuid &id);
    void changeRules(const std::function<void(QList<InvestmentRule> &)> &change);

    OrgConfigStore &m_configs;
    IssueStore &m_issues;
    const ProjectStore *m_projects;
    QString m_org;
    InvestmentCategory m_category;
    InvestmentSuggestions m_suggestions;
    QWidget *m_body;
    QVBoxLayout *m_column;
    QLabel *m_rulesFooter = nullptr;
    QList<std::pair<QUuid, QWidget *>> m_warnings;
    QList<ConditionRow *> m_rows;
};
