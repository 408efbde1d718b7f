#pragma once

#include "investments/InvestmentConfig.h"
#include "issues/IssueRecords.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

class OrgConfigStore;
class QMenu;
class QWidget;

//! Adds an issue's "Investment category" menu to a context menu, for views below the investments
//! views (a drill-down's issue rows); provided through the shell by the investments feature. A
//! choice that must be written to GitHub waits in the prompt around `host`, the view that lists the
//! issue (its own when nothing around it has one), for its confirmation over it.
struct InvestmentMenus
{
    std::function<bool(QMenu &menu, const QString &org, const QString &issueId, QWidget &host)> add;
};

//! What one issue's new category means under the organisation's tracking: an in-app choice with
//! nothing to write, a label to add and category labels to remove, or a board option to set (or the
//! field to clear), adding the issue to the board first when it is not on it.
struct InvestmentChange
{
    IssueRecord issue;
    //! None: no category chosen (back to the rules), and for a board field's clear.
    std::optional<InvestmentCategory> category;
    std::optional<QString> addLabel;
    //! Spelled as on the issue, in its order.
    QStringList removeLabels;
    std::optional<QString> setOption;
    bool clearsField = false;
    bool addsToBoard = false;

    friend bool operator==(const InvestmentChange &, const InvestmentChange &) = default;

    //! The change that gives `issue` the chosen category under `config`; none when it has it.
    static std::optional<InvestmentChange> make(const IssueRecord &issue, const std::optional<InvestmentCategory> &category,
                                                const InvestmentConfig &config);
    //! "add label feature, remove bug", "add to Roadmap, set Kind to Run", "choose New things", …
    QString describe(const InvestmentTracking &tracking) const;
};

namespace investments {

//! The non-empty GitHub values of the categories, in their order, as stored.
QStringList categoryLabels(const InvestmentConfig &config);

} // namespace investments

//! A window's changes waiting for the user to confirm them before anything is written to GitHub.
class InvestmentPrompt final : public QObject
{
    Q_OBJECT

public:
    struct Pending
    {
        QUuid id;
        QString org;
        InvestmentTracking tracking;
        QList<InvestmentChange> changes;
    };

    using QObject::QObject;

    const std::optional<Pending> &pending() const { return m_pending; }
    void clear();

    //! Records in-app choices at once (later changes of one issue win); under GitHub tracking makes
    //! the changes the pending batch, replacing one still pending. An empty list does nothing.
    void submit(const QList<InvestmentChange> &changes, const QString &org, OrgConfigStore &configs);

Q_SIGNALS:
    void pendingChanged();

private:
    std::optional<Pending> m_pending;
};

//! The values seen on an organisation's stored issues, for the rule editor and the GitHub value
//! of a category: each list distinct and most frequent first.
struct InvestmentSuggestions
{
    //! "label", "repository", "issueType", "milestone" → values.
    QMap<QString, QStringList> values;
    //! A board field's name → its values.
    QMap<QString, QStringList> projectFields;
    QStringList projectFieldNames;

    static InvestmentSuggestions make(const QList<IssueRecord> &issues);
    //! What a category's GitHub value may be: the labels seen under label tracking; under board
    //! tracking the tracked field's options in the board's order when the board is known
    //! (`boardOptions`), else the values seen in that field (its name matched ignoring case); none
    //! in the app.
    QStringList githubValueChoices(const InvestmentTracking &tracking,
                                   const std::optional<QStringList> &boardOptions = std::nullopt) const;
    //! The values seen in the board field of that name, ignoring case; none without a name.
    QStringList boardFieldValues(const std::optional<QString> &name) const;
};

namespace investments {

//! The distinct texts, most frequent first; texts compare exactly, the empty one included.
QStringList valuesByFrequency(const QStringList &texts);
//! Whether a condition only tests what GitHub already holds for the category: its value is the
//! GitHub value (ignoring case) under "is", "contains" or "starts with", on the label under label
//! tracking or on the tracked board field under board tracking; never in the app.
bool conditionRepeatsGitHubValue(const InvestmentCondition &condition, const QString &githubValue,
                                 const InvestmentTracking &tracking);
//! Whether every condition (one at least) of the rule repeats the category's non-empty GitHub
//! value: such a rule can never suggest anything.
bool ruleRepeatsGitHubValue(const InvestmentRule &rule, const InvestmentCategory &category, const InvestmentTracking &tracking);

} // namespace investments
