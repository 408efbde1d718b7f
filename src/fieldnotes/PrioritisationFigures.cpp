#include "fieldnotes/PrioritisationFigures.h"

#include "dates/WorkWeek.h"
#include "fieldnotes/Capture.h"
#include "dates/WorkingDays.h"
#include "foundation/CalendarDays.h"
#include "investments/InvestmentResolution.h"
#include "issues/IssueWorkflow.h"
#include "org/OrgConfig.h"
#include "org/RepoProject.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace fieldnotes {

namespace {

const QString statusField = QStringLiteral("Status");

QDateTime startOfDay(const QDateTime &moment, const QTimeZone &zone)
{
    return moment.toTimeZone(zone).date().startOfDay(zone);
}

constexpr qsizetype prefetchDistance = 8;

void prefetchMembers(const IssueRecord &issue)
{
    __builtin_prefetch(&issue.repo);
    __builtin_prefetch(&issue.labels);
    __builtin_prefetch(&issue.closedAt);
    __builtin_prefetch(&issue.projectFields);
}

bool containsBug(const QString &text)
{
    return text.contains(u"bug", Qt::CaseInsensitive);
}

} // namespace

QString dayAndMonth(QDate day, const QLocale &locale, bool fullMonth)
{
    // The locale's order of day and month, as its long date format puts them (its weekday aside).
    static const QRegularExpression dayOfMonth(QStringLiteral("(?<!d)d{1,2}(?!d)"));
    const QString longFormat = locale.dateFormat(QLocale::LongFormat);
    const qsizetype dayAt = longFormat.indexOf(dayOfMonth);
    const bool dayFirst = dayAt >= 0 && dayAt < longFormat.indexOf(QStringLiteral("MMM"));
    const QString month = fullMonth ? QStringLiteral("MMMM") : QStringLiteral("MMM");
    return locale.toString(day, dayFirst ? QStringLiteral("d ") + month : month + QStringLiteral(" d"));
}

bool inScope(const IssueRecord &issue, const OrgConfig &config, const QSet<QString> &hiddenKeys)
{
    return !isRepoExcluded(issue.repo, config.excludedRepos, config.focusRepos) && !hiddenKeys.contains(issue.id);
}

std::optional<QString> boardStatus(const IssueRecord &issue, qint64 board)
{
    const IssueProjectFields *fields = issue.fieldsInProject(board);
    if (!fields)
        return std::nullopt;
    const IssueFieldValue *status = fields->values.get(statusField);
    if (!status)
        return std::nullopt;
    return status->displayText();
}

bool waitsForTriage(const IssueRecord &issue, qint64 board)
{
    return !boardStatus(issue, board).has_value();
}

std::optional<QDateTime> committedDate(const IssueRecord &issue, qint64 board, const QString &field)
{
    const IssueProjectFields *fields = issue.fieldsInProject(board);
    if (!fields)
        return std::nullopt;
    const IssueFieldValue *value = fields->values.get(field);
    if (!value || !value->asDate())
        return std::nullopt;
    return value->asDate()->date;
}

bool isBug(const IssueRecord &issue)
{
    return containsBug(issue.issueType.value_or(QString()))
        || std::any_of(issue.labels.begin(), issue.labels.end(), containsBug);
}

PrioritisationFigures prioritisationFigures(const PrioritisationInputs &inputs)
{
    static const OrgConfig defaults;
    const OrgConfig &config = inputs.config ? *inputs.config : defaults;
    PrioritisationFigures out;

    const QDateTime now = inputs.now.toTimeZone(inputs.zone);
    out.todayStart = startOfDay(now, inputs.zone);
    const WorkWeek week = config.get<WorkWeekSettings>().workWeek.value_or(WorkWeek::defaultWeek());
    out.previousDayStart = dates::previousWorkingDay(out.todayStart, week, inputs.zone);

    const IssueWorkflow workflow = config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{});
    // Committed dates are calendar days: held against today's date in the zone, not as instants.
    const QDate today = out.todayStart.toTimeZone(inputs.zone).date();
    QDate weekEnd = today.addDays(7);
    if (!weekEnd.isValid())
        weekEnd = today;
    // A date value's calendar day is its day in UTC, so it falls before a day exactly when its
    // instant falls before that day's start in UTC: one number compared per issue.
    const auto utcStartMs = [](QDate day) { return QDateTime(day, QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch(); };
    const bool dayBoundsValid = today.isValid();
    const qint64 todayMs = dayBoundsValid ? utcStartMs(today) : 0;
    const qint64 weekEndMs = dayBoundsValid ? utcStartMs(weekEnd) : 0;
    // One pass over the history gathers everything the figures read from a record, so each
    // record's memory is brought in once (a large organisation's records do not fit the cache).
    const bool previousValid = out.previousDayStart.isValid();
    const qint64 previousMs = previousValid ? out.previousDayStart.toMSecsSinceEpoch() : 0;
    const auto shippedSincePrevious = [&](const QDateTime &closed) {
        // As `closed >= previousDayStart`, without comparing two date-times per issue.
        if (!previousValid)
            return true;
        return closed.isValid() && closed.toMSecsSinceEpoch() >= previousMs;
    };
    out.scopedIssues.reserve(inputs.issues.size());
    const qsizetype issueCount = inputs.issues.size();
    for (qsizetype i = 0; i < issueCount; ++i) {
        // The records lie all over the heap, where the processor cannot guess the next one: asking
        // for a later record's members now keeps the pass from waiting on memory at each record.
        if (i + prefetchDistance < issueCount)
            prefetchMembers(*inputs.issues.at(i + prefetchDistance));
        const IssueRecord *issue = inputs.issues.at(i);
        if (!inScope(*issue, config, inputs.hiddenKeys))
            continue;
        out.scopedIssues.append(issue);
        if (issue->closedAt && issue->stateReason == u"COMPLETED" && shippedSincePrevious(*issue->closedAt))
            out.shippedIssues.append(*issue);
        if (!issue->isOpen())
            continue;
        out.openScopedIssues.append(issue);
        // The issue's place on the board looked up once for its status and its date (what
        // boardStatus() and committedDate() each read).
        const IssueProjectFields *fields = issue->fieldsInProject(inputs.board);
        const IssueFieldValue *status = fields ? fields->values.get(statusField) : nullptr;
        if (!status)
            ++out.waitingForTriageCount;
        else if (workflow.isInProgressStatus(status->displayText()))
            ++out.inProgressCount;
        const IssueFieldValue *committed = fields ? fields->values.get(inputs.dateField) : nullptr;
        if (const IssueFieldValue::DateValue *date = committed ? committed->asDate() : nullptr) {
            if (dayBoundsValid && date->date.isValid()) {
                const qint64 at = date->date.toMSecsSinceEpoch();
                if (at < todayMs)
                    ++out.overdueCount;
                else if (at < weekEndMs)
                    ++out.dueThisWeekCount;
            } else {
                const QDate day = dates::calendarDayOf(date->date);
                if (day < today)
                    ++out.overdueCount;
                else if (day < weekEnd)
                    ++out.dueThisWeekCount;
            }
        }
        if (isBug(*issue))
            ++out.openBugCount;
    }
    std::stable_sort(out.shippedIssues.begin(), out.shippedIssues.end(), [](const IssueRecord &a, const IssueRecord &b) {
        return a.closedAt->toMSecsSinceEpoch() > b.closedAt->toMSecsSinceEpoch();
    });
    out.shippedCount = int(out.shippedIssues.size());

    const InvestmentConfig investments = investments::effectiveConfig(config.get<InvestmentSettings>().investments);
    // The parents looked up by id, once: a search through every issue in scope for each shipped
    // sub-issue took most of a rebuild on a large organisation.
    QHash<QString, const IssueRecord *> scopedById;
    if (std::any_of(out.shippedIssues.cbegin(), out.shippedIssues.cend(), [](const IssueRecord &issue) { return bool(issue.parentID); })) {
        scopedById.reserve(out.scopedIssues.size());
        for (const IssueRecord *candidate : std::as_const(out.scopedIssues))
            scopedById.insert(candidate->id, candidate);
    }
    for (const IssueRecord &issue : std::as_const(out.shippedIssues)) {
        const IssueRecord *parent = issue.parentID ? scopedById.value(*issue.parentID) : nullptr;
        Shipped shipped{issue, std::nullopt};
        if (const auto placement = investments::categoryAndSource(investments, issue, parent); placement && placement->category)
            shipped.category = *placement->category;
        (*issue.closedAt < out.todayStart ? out.earlierShipped : out.todayShipped).append(std::move(shipped));
    }

    const QDate previousDay = out.previousDayStart.toTimeZone(inputs.zone).date();
    out.dayLabel = previousDay == now.date().addDays(-1) ? QStringLiteral("Yesterday")
                                                         : inputs.locale.dayName(previousDay.dayOfWeek(), QLocale::LongFormat);
    out.earlierDateText = dayAndMonth(previousDay, inputs.locale, true);
    out.todayTitle = now.time().hour() < 12 ? QStringLiteral("This morning") : QStringLiteral("Today so far");

    for (const FieldNote &note : inputs.notes) {
        if (!note.isOpen())
            continue;
        out.openFieldNotes.append(note);
        if (note.urgency == FieldNote::Urgency::Urgent)
            ++out.urgentFieldNoteCount;
    }
    return out;
}

PrioritisationWork prioritisationWork(const IssueHistory *history, const OrgConfig &config, PrioritisationInputs inputs,
                                      const std::optional<QSet<QString>> &teamMembers)
{
    PrioritisationWork work;
    work.board = inputs.board;
    work.dateField = inputs.dateField;
    work.hasHistory = history != nullptr;
    inputs.config = &config;
    inputs.issues.clear();
    if (history) {
        inputs.issues.reserve(history->issues.size());
        for (const IssueRecord &record : std::as_const(history->issues))
            inputs.issues.append(&record);
    }
    work.figures = prioritisationFigures(inputs);
    // The figures went over the whole history once already: the open issues in scope are theirs.
    const BoardLists lists = boardLists(onTeam(work.figures.openScopedIssues, teamMembers), inputs.board, inputs.dateField);
    // Nothing may point into the history once the work is handed on.
    work.figures.scopedIssues.clear();
    work.figures.openScopedIssues.clear();
    work.triage.reserve(lists.triage.size());
    for (const IssueRecord *record : lists.triage)
        work.triage.append(*record);
    work.triageOnBoard = lists.triageOnBoard;
    work.committed.reserve(lists.committed.size());
    for (const auto &[record, date] : lists.committed)
        work.committed.append({*record, date});
    work.dateChoices = lists.dateChoices;
    return work;
}

QList<OverviewTile> overviewTiles(const PrioritisationFigures &f)
{
    const QString since = f.dayLabel.toLower() == QStringLiteral("yesterday") ? QStringLiteral("yesterday") : f.dayLabel;
    const int openNotes = int(f.openFieldNotes.size());
    return {
        {QStringLiteral("Shipped"), f.shippedCount, QStringLiteral("Since ") + since, TileColour::DoneGreen},
        {QStringLiteral("In progress"), f.inProgressCount, QStringLiteral("On the board"), TileColour::ActiveBlue},
        {QStringLiteral("Waiting for triage"), f.waitingForTriageCount, QStringLiteral("No status yet"),
         f.waitingForTriageCount > 0 ? TileColour::Orange : TileColour::Primary},
        {QStringLiteral("Committed"), f.overdueCount,
         QStringLiteral("overdue · ") + QString::number(f.dueThisWeekCount) + QStringLiteral(" due this week"),
         f.overdueCount > 0 ? TileColour::AlertRed : TileColour::Primary},
        {QStringLiteral("Open bugs"), f.openBugCount, QStringLiteral("Type or label"), TileColour::Primary},
        {QStringLiteral("From the field"), openNotes,
         f.urgentFieldNoteCount > 0 ? QString::number(f.urgentFieldNoteCount) + QStringLiteral(" urgent") : QStringLiteral("Open points"),
         f.urgentFieldNoteCount > 0 ? TileColour::AlertRed : TileColour::Primary},
    };
}

} // namespace fieldnotes
