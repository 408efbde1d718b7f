#pragma once

#include "insights/DeliveryInsights.h"
#include "investments/InvestmentConfig.h"
#include "issues/IssueRecords.h"
#include "metrics/MetricGoals.h"
#include "org/OrgConfig.h"
#include "storage/UserRecords.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>

#include <optional>

//! What the digest's CI section reads of a week's Actions numbers.
struct DigestCi
{
    struct Workflow
    {
        //! owner/name
        QString repo;
        QString name;
        qint64 passedOnRetry = 0;
        qint64 mixedCommits = 0;
        //! Red on the default branch now.
        bool red = false;

        friend bool operator==(const Workflow &, const Workflow &) = default;
    };

    //! Runs that succeeded, failed, were cancelled or are running (skipped ones do not count).
    qint64 runs = 0;
    double runTimeSeconds = 0;
    //! In the metrics' order.
    QList<Workflow> workflows;

    friend bool operator==(const DigestCi &, const DigestCi &) = default;
};

//! Everything the weekly digest is written from.
struct DigestInputs
{
    QString orgName;
    OrgMetrics metrics;
    std::optional<IssueHistory> issues;
    OrgConfig config;
    std::optional<DigestCi> ci;
    QMap<QString, PersonDates> peopleDates;
    QList<Person> members;
    QList<GoalResult> goals;
    QDateTime now;
};

namespace digest {

//! "Weekly digest"
inline constexpr auto title = "Weekly digest";
//! The instruction a rewrite opens with.
QString rewriteInstruction();
//! "digests/<UTC date>.md" for the organisation; a team's digest of the same day gets a file of its
//! own, "digests/<UTC date>-<team slug>.md", so the two do not overwrite each other.
QString harnessPath(const QDateTime &now, const QString &teamSlug = {});
//! "Dovrin: weekly digest, <UTC date>", with the team's slug after the date for a team's digest.
QString commitMessage(const QDateTime &now, const QString &teamSlug = {});

//! ", was " and the previous cycle-time median ("-" when there is none).
QString previousCycleTimeText(const DeliverySummary &previous, const QLocale &locale = QLocale());
//! ", was " and the previous first-review median ("-" when there is none).
QString previousFirstReviewText(const DeliverySummary &previous, const QLocale &locale = QLocale());
//! The name of the issue's category, "Uncategorised" when nothing places it.
QString investmentCategoryName(const IssueRecord &issue, const InvestmentConfig &investments,
                               const IssueHistory &history);

//! The week as Markdown: title, delivery (always), shipped, notable PRs, CI and who is off next
//! week, each section left out whole when it has nothing to say. Titles from outside are escaped so
//! they cannot make links or emphasis of their own. Ends with a line feed.
QString weeklyDigestText(const DigestInputs &inputs, const QLocale &locale = QLocale());

} // namespace digest

namespace markdown {

//! `text` as literal Markdown inline text: the characters that open links, emphasis, code or HTML
//! are backslash-escaped, and line breaks become spaces.
QString escapeInline(const QString &text);

} // namespace markdown

namespace notessheet {

//! The prompt a rewrite sends: the caller's instruction, the fixed sentence, two newlines, the text.
QString rewritePrompt(const QString &instruction, const QString &text);
//! What a commit writes: the text and one newline, always.
QString fileContent(const QString &text);

} // namespace notessheet
