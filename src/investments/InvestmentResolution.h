#pragma once

#include "investments/InvestmentConfig.h"
#include "issues/IssueRecords.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

//! Where an issue's category came from.
enum class InvestmentSource : quint8 { Manual, Issue, Parent, GitHub, GitHubParent };

//! "Chosen by hand", "Matched on the issue", "Matched on its parent", "From GitHub", "From its
//! parent on GitHub".
QString investmentSourceText(InvestmentSource source);

//! The values of one issue that rules test, made once per question.
struct InvestmentItem
{
    QStringList labels;
    QString title;
    QString repository;
    std::optional<QString> issueType;
    std::optional<QString> milestone;
    //! Field name → the display text of the value, over every board (a later board's wins).
    QMap<QString, QString> projectFields;

    //! Without `withProjectFields`, projectFields stays empty: for rules that read no board field.
    static InvestmentItem make(const IssueRecord &issue, bool withProjectFields = true);
    //! The texts the item offers for a field other than "projectField".
    QStringList values(const QString &field) const;
    //! The text of the board field of that name, ignoring letter case.
    std::optional<QString> projectFieldValue(const QString &name) const;
};

namespace investments {

//! How long one search of a "matches" pattern may run, in steps of ICU's match engine (each of
//! the order of a millisecond).
inline constexpr int patternTimeLimit = 20;

//! What is known of a "matches" pattern (trimmed as conditions trim it): it compiles, it does not,
//! or one of its searches ran past the time limit, after which it holds for no issue.
enum class PatternState : quint8 { Fine, Invalid, RanOut };
PatternState patternState(const QString &pattern);

//! Whether one condition holds for the item. A "matches" pattern is an ICU regular expression, compiled
//! once per thread and matched ignoring case (one that does not compile never matches); its search
//! has a time limit, so a pattern from someone's team data that backtracks without end gives no
//! match instead of holding the page up.
bool conditionMet(const InvestmentCondition &condition, const InvestmentItem &item);
//! The first category in list order with a rule all of whose (one or more) conditions hold.
const InvestmentCategory *ruleCategory(const InvestmentConfig &config, const IssueRecord &issue);
//! The category GitHub holds for the issue under label or board-field tracking; none otherwise.
const InvestmentCategory *githubCategory(const InvestmentConfig &config, const IssueRecord &issue);

struct Placement
{
    const InvestmentCategory *category = nullptr;
    InvestmentSource source = InvestmentSource::Issue;
};
//! The issue's category and where it came from; none when it is uncategorised. With in-app (or no)
//! tracking: the hand-made choice, the issue's rules, the parent's rules; with label or board-field
//! tracking: the issue's GitHub value, then its parent's.
std::optional<Placement> categoryAndSource(const InvestmentConfig &config, const IssueRecord &issue,
                                           const IssueRecord *parent);

//! The configuration in force: the stored one, or the starter categories without choices or
//! tracking.
InvestmentConfig effectiveConfig(const std::optional<InvestmentConfig> &stored);

} // namespace investments
