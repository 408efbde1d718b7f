#pragma once

#include "insights/Scorecard.h"
#include "issues/IssueRecords.h"
#include "metrics/RecapCadence.h"
#include "org/OrgConfig.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The recap: what the team closed in a recap period, grouped, compared with the period before, and
// what the notes and the spoken update are made of. Periods are counted in calendar days of the
// current time zone and start at a local midnight; an instant at a period's end is in the next one.

namespace recap {

using Period = scorecard::Period;

//! The period holding `date`, moved by `offset` whole periods.
Period period(const RecapCadence &cadence, const QDateTime &date, int offset);
//! "Every week", "Every 2 weeks", "Every 10 days".
QString cadenceLabel(const RecapCadence &cadence);
//! The organisation's cadence: the stored one, else the default.
RecapCadence effectiveCadence(const OrgConfig &config);

enum class Grouping : quint8 { Category, Person, Repository, Epic };
//! "Category", "Person", "Repository", "Epic".
QString groupingText(Grouping grouping);
//! Exactly one of the four texts; category for anything else.
Grouping groupingFromText(const QString &text);

struct Group
{
    QString name;
    //! The chart slot of an investment category; none for every other group.
    std::optional<int> slot;
    QList<IssueRecord> issues;
    friend bool operator==(const Group &, const Group &) = default;
};

//! The issues closed in [start, end) outside excluded and unfocused repositories, narrowed to the
//! people picked ("" stands for no assignee), earliest close first.
QList<IssueRecord> closedIssues(const Period &range, const IssueHistory &history, const OrgConfig &config,
                                const QSet<QString> &people);
//! The history's closed issues in the order they closed, made in one pass over the history: a
//! period's closed issues are then found among the few that closed in it instead of by reading the
//! whole history again. Holds no record, only the closing instant, id, repository, assignees and
//! whether it was completed of each, so it can be made on a worker from a passing copy and kept
//! against the history's revision without keeping the records alive (a copy held would make the
//! store's next change in place copy them all).
class ClosedIndex
{
public:
    ClosedIndex() = default;
    explicit ClosedIndex(const IssueHistory &history);

    //! What closedIssues() finds in `history`, a history with the records the index was made from.
    QList<IssueRecord> closedIssues(const Period &range, const IssueHistory &history, const OrgConfig &config,
                                    const QSet<QString> &people) const;
    //! What completedCount() counts in it, without copying a record.
    qint64 completedCount(const Period &range, const IssueHistory &history, const OrgConfig &config,
                          const QSet<QString> &people) const;
    qsizetype size() const { return qsizetype(m_closed.size()); }

private:
    struct Closed
    {
        qint64 ms = 0;
        QString id;
        //! What a count reads, so that it finds no record: a lookup by id is most of its cost.
        QString repo;
        QStringList assignees;
        bool completed = false;
    };
    //! Calls `visit` with each record of `range` the config and the people keep, in closing order.
    template <typename Visit>
    void visit(const Period &range, const IssueHistory &history, const OrgConfig &config, const QSet<QString> &people,
               Visit visit) const;

    //! By closing instant; issues that closed at the same instant in the history's order.
    std::vector<Closed> m_closed;
};

//! Of a period's closed issues (closedIssues() with no one picked), those closedIssues() would
//! keep for the people picked, in their order.
QList<IssueRecord> pickedIssues(const QList<IssueRecord> &closed, const QSet<QString> &people);
//! The groups of `issues` (in their order within each group) for the grouping.
QList<Group> groupClosedIssues(const QList<IssueRecord> &issues, Grouping grouping, const IssueHistory &history,
                               const OrgConfig &config, const QList<Person> &members, const QSet<QString> &people);
//! Issues by repository, each group in input order, groups by first appearance.
QList<std::pair<QString, QList<IssueRecord>>> groupIssuesByRepository(const QList<IssueRecord> &issues);
//! "api#12": the repository's last piece (the whole name when none), "#" and the number.
QString shortReference(const QString &repo, qint64 number);

//! "3 Mar - 16 Mar 2025", the start's year only when the years differ.
QString rangeTitle(const Period &range, const QLocale &locale = QLocale());
//! "as many as the period before", "3 more than …", "2 fewer than …".
QString countChange(qint64 current, qint64 previous);
//! A member's name when it has one, else the login.
QString displayName(const QString &login, const QList<Person> &members);
//! "- [web#42](url) Fix the login (Ann Lee, bob)", the title escaped so it cannot forge a link.
QString issueLine(const IssueRecord &issue, const QList<Person> &members);
//! The period as Markdown: title, counts, a section per group, then what was closed as not planned.
//! Ends with a line feed.
QString notes(const Period &range, const IssueHistory &history, const OrgConfig &config, const QList<Person> &members,
              Grouping grouping, const QSet<QString> &people, const QLocale &locale = QLocale());
//! The same from the period's closed issues of the people picked (closedIssues()).
QString notes(const Period &range, const QList<IssueRecord> &closed, const IssueHistory &history,
              const OrgConfig &config, const QList<Person> &members, Grouping grouping, const QSet<QString> &people,
              const QLocale &locale = QLocale());

//! The header's texts: "12 completed", "by 3 people", the comparison (not for the period under
//! way) and "2 not planned".
QStringList summaryTexts(const Period &range, const Period &before, bool underWay, const IssueHistory &history,
                         const OrgConfig &config, const QSet<QString> &people);
//! The same from the period's closed issues of the people picked and the completed count of the
//! period before (none for the period under way).
QStringList summaryTexts(const QList<IssueRecord> &closed, std::optional<qint64> previousCompleted,
                         const QSet<QString> &people);
//! Completed issues (closed "COMPLETED") among the period's closed ones.
qint64 completedCount(const Period &range, const IssueHistory &history, const OrgConfig &config,
                      const QSet<QString> &people);

//! None, "unassigned", a name, or "3 people".
std::optional<QString> peopleLabel(const QSet<QString> &picked, const QList<Person> &members);
//! The one picked person's name; none for "Unassigned" or when not exactly one is picked.
std::optional<QString> speakerName(const QSet<QString> &picked, const QList<Person> &members);

//! "recaps/<first local day>.md": named by the period's own first day wherever the clock is.
QString notesPath(const Period &range);
QString notesMessage(const Period &range);
QString rewriteInstruction();

enum class SpeechLength : quint8 { Short, Normal };
//! "About a minute", "Two or three minutes".
QString speechLengthText(SpeechLength length);
//! The prompt of the spoken update, notes last.
QString speechPrompt(const std::optional<QString> &speaker, std::optional<qint64> previousCompleted,
                     SpeechLength length, const QString &context, const QString &notes);
//! org|period start as seconds since 1970|picked people|0 (or the hour, for the period under way).
QString speechKey(const QString &org, const Period &range, const QSet<QString> &picked, int offset,
                  const QDateTime &now);
//! key|length text.
QString speechCacheKey(const QString &key, SpeechLength length);
//! The days the page's issue sync asks for: back past the start of the period before, at least 14.
int syncWindow(const Period &before, const QDateTime &now);

} // namespace recap
