#pragma once

#include "stats/MetricDrill.h"
#include "stats/DrillLists.h"
#include "issues/IssueRecords.h"
#include "issues/IssueReference.h"
#include "shell/DetailSelection.h"
#include "workload/ItemRows.h"
#include "workload/Workload.h"

#include <QList>
#include <QUrl>
#include <QString>

#include <optional>

// What a drill-down column lists, as values: its heading and help, then sections of rows, each row
// with what it shows and where choosing it leads.
#include <functional>

namespace drills {

struct Row
{
    //! IssueReference: an issue of the issue history, which the snapshot may not hold.
    enum class Leads : quint8 { PullRequest, Issue, Person, IssueReference };

    //! Where choosing the row leads, and the id or login it leads to.
    Leads leads = Leads::PullRequest;
    QString target;
    QString title;
    //! The caption pieces under the title.
    QStringList caption;
    //! The duration shown at the trailing edge.
    std::optional<double> value;
    //! The item on GitHub; empty for a row that is no item (a person's current work).
    QUrl url;
    //! The issue a row of the issue history stands for (its org left for the column to fill).
    IssueReference reference = {};
    //! An open pull request or an issue of the snapshot: shown as the shared item row (its pill,
    //! caption and people's pictures), the caption above then a line beneath it.
    std::optional<ItemRowContent> item = {};
    //! A line of its own beneath the caption (a review request's: who was asked, and when), led
    //! by `belowName` in medium weight when there is one.
    QString belowName = {};
    QStringList below = {};

    friend bool operator==(const Row &, const Row &) = default;
};

struct Section
{
    //! None: a section without a header (the person's "Current work").
    std::optional<QString> title;
    QList<Row> rows;
};

struct Content
{
    QString title;
    std::optional<QString> help;
    QList<Section> sections;
};

//! The column of `drill` from the window's numbers and workload (either may be absent: its lists
//! are then empty, their headers still shown); an investment drill lists `investmentIssues`, with
//! their assignees' pictures (see investmentSection).
Content content(const MetricDrill &drill, const OrgMetrics *metrics, const Workload *workload,
                const QDateTime &now = QDateTime::currentDateTimeUtc(),
                const IsoCalendar &calendar = IsoCalendar::shared(), const QList<IssueRecord> &investmentIssues = {},
                const QUrl &webRoot = {});

//! The issues behind an investment drill: the balance of `history` worked out again for the drill's
//! range and period, as of `now`; empty without a history.
QList<IssueRecord> investmentIssues(const InvestmentBalance::Drill &drill, const IssueHistory *history,
                                    const OrgConfig &settings, const Team *team, const QDateTime &now);

//! The rows of an investment list: open issues first, then closed ones, latest closing first. An
//! assignee's picture is the member's own in the workload's snapshot, else the login's at the
//! GitHub web host `webRoot`.
Section investmentSection(QList<IssueRecord> issues, const Workload *workload, const QUrl &webRoot);

//! `fresh` with the rows of `shown` (the content on screen before) that `isHidden` names and
//! `fresh` no longer lists put back in their sections at the places they had: the window's numbers
//! leave hidden items out, yet a row hidden from a drill stays there, dimmed, so that it can be
//! unhidden. Sections are matched by title.
Content keepingHiddenRows(Content fresh, const Content &shown, const std::function<bool(const QString &)> &isHidden);
//! The page choosing `row` opens: its pull request, issue, person or issue of the history.
DetailSelection destination(const Row &row);

//! The caption of a merged pull request's row: "acme/api#12", "by ana", "·", "merged 2 days ago".
QStringList mergedCaption(const MetricPullRequest &pr, const QDateTime &now);

} // namespace drills
