#pragma once

#include "foundation/Async.h"
#include "metrics/MetricsWindow.h"
#include "org/OrgRecords.h"
#include "overview/StatTiles.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;
class QWidget;

// What the overview's CI and Investments cards show, read from the features that own those
// numbers (the Actions history and the investment balance). A feature that is not in this build
// reads nothing, and its card says so.

//! The CI card of one organisation and window.
struct ActionsCardContent
{
    //! The organisation has a history of workflow runs.
    bool hasHistory = false;
    bool syncing = false;
    //! The last sync's failure; shown only without a history.
    std::optional<QString> error;
    //! Workflows with runs in the window; none: the no-runs text.
    bool hasRuns = false;
    //! Run time, failure rate, typical run and red now.
    QList<StatTile> tiles;
    //! The attention items in their order, with what opens each (a workflow's id).
    QStringList attention;
    QStringList attentionWorkflowIds;
    //! The history is held but its first figures are still being worked out.
    bool workingOut = false;

    friend bool operator==(const ActionsCardContent &, const ActionsCardContent &) = default;
};

//! One category of the Investments card.
struct InvestmentRow
{
    QString name;
    //! A palette slot; none or out of range: the neutral grey.
    std::optional<int> slot;
    qint64 count = 0;
    MetricDrill drill;

    friend bool operator==(const InvestmentRow &, const InvestmentRow &) = default;
};

//! The Investments card of one organisation and window.
struct InvestmentsCardContent
{
    bool hasHistory = false;
    bool syncing = false;
    std::optional<QString> error;
    qint64 completed = 0;
    //! Of the completed issues, those in no category.
    qint64 uncategorised = 0;
    qint64 inProgress = 0;
    //! The categories with completed issues, in the balance's order, the uncategorised one last.
    QList<InvestmentRow> rows;

    friend bool operator==(const InvestmentsCardContent &, const InvestmentsCardContent &) = default;
};

//! Where the cards read from: each unset until its feature provides it.
struct SummaryCardReads
{
    std::function<ActionsCardContent(const QString &org, const MetricsWindow &window)> actions;
    std::function<InvestmentsCardContent(const QString &org, const MetricsWindow &window)> investments;
    //! Calls `changed` while `context` lives whenever what `actions` reads may have changed (a
    //! sync stored runs, started, ended or failed), so the card does not wait for another reason
    //! to be drawn again.
    std::function<void(QObject *context, std::function<void(const QString &org)> changed)> watchActions;
    //! The CI card's retry: the organisation's Actions sync for the window again, forced.
    std::function<void(const QString &org, const MetricsWindow &window)> retryActions;
    //! Calls `changed`, while `receiver` lives, whenever the investments read may give something
    //! else (a sync, a change of settings).
    std::function<void(QObject *receiver, const std::function<void()> &changed)> watchInvestments;
    //! The Investments card's retry: the organisation's issue sync again, forced.
    std::function<void(const QString &org)> retryInvestments;
    //! The Investments card's own sync of the organisation's issues for the window, started when
    //! the card is shown and whenever the organisation or window changes; `token` is cancelled when
    //! the card goes away or they change.
    std::function<void(const QString &org, const MetricsWindow &window, CancellationToken token)> syncInvestments;
};

//! Opens the weekly digest of an organisation, or of the team the page narrows to; provided by the
//! digest's feature. Unregistered: the overview's "Weekly Digest" button stays disabled.
struct DigestOpener
{
    std::function<void(QWidget *parent, const QString &org, const std::optional<Team> &team)> open;
};

namespace summarycards {

//! "Needs attention", or "Needs attention · top 4 of 7" when there are more than four.
QString attentionHeading(qsizetype total);
//! How many attention items the card lists.
inline constexpr qsizetype attentionShown = 4;
//! "No workflow runs in the last 30 days."
QString noRunsText(const MetricsWindow &window);
//! "Fetching workflow runs, repo by repo. …"
QString fetchingRunsText();
//! "Couldn't load workflow runs: …"
QString actionsErrorText(const QString &error);

//! The Investments card's summary line, its texts in order: "12 issues completed" (or "1 issue
//! completed"), "· 75% categorised" when anything was completed, "· 3 in progress now".
QStringList investmentsSummary(const InvestmentsCardContent &content, const QLocale &locale = QLocale());
//! A row's share of the completed issues ("50%"), of at least one.
QString investmentShare(const InvestmentRow &row, qint64 completed, const QLocale &locale = QLocale());
//! "Fetching issues for the last 30 days."
QString fetchingIssuesText(const MetricsWindow &window);
//! "Couldn't load issues: …"
QString investmentsErrorText(const QString &error);
//! What a card says while its feature is not in this build.
QString unavailableText(const QString &what);

} // namespace summarycards
