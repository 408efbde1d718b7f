#include "fieldnotes/PrioritisationFigures.h"

#include "dates/WorkWeek.h"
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

    for (const IssueRecord *issue : inputs.issues)
        if (inScope(*issue, config, inputs.hiddenKeys))
            out.scopedIssues.append(issue);

    for (const IssueRecord *scoped : std::as_const(out.scopedIssues))
        if (const IssueRecord &issue = *scoped; issue.closedAt && issue.stateReason == QStringLiteral("COMPLETED") && *issue.closedAt >= out.previousDayStart)
            out.shippedIssues.append(issue);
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

    const IssueWorkflow workflow = config.get<IssueWorkflowSettings>().issueWorkflow.value_or(IssueWorkflow{});
    // Committed dates are calendar days: held against today's date in the zone, not as instants.
    const QDate today = out.todayStart.toTimeZone(inputs.zone).date();
    QDate weekEnd = today.addDays(7);
    if (!weekEnd.isValid())
        weekEnd = today;
    for (const IssueRecord *scoped : std::as_const(out.scopedIssues)) {
        const IssueRecord &issue = *scoped;
        if (!issue.isOpen())
            continue;
        out.openScopedIssues.append(&issue);
        // The issue's place on the board looked up once for its status and its date (what
        // boardStatus() and committedDate() each read).
        const IssueProjectFields *fields = issue.fieldsInProject(inputs.board);
        const IssueFieldValue *status = fields ? fields->values.get(statusField) : nullptr;
        if (!status)
            ++out.waitingForTriageCount;
        else if (workflow.isInProgressStatus(status->displayText()))
            ++out.inProgressCount;
        const IssueFieldValue *committed = fields ? fields->values.get(inputs.dateField) : nullptr;
        if (committed && committed->asDate()) {
            const QDate day = dates::calendarDayOf(committed->asDate()->date);
            if (day < today)
                ++out.overdueCount;
            else if (day < weekEnd)
                ++out.dueThisWeekCount;
        }
        if (isBug(issue))
            ++out.openBugCount;
    }

    for (const FieldNote &note : inputs.notes) {
        if (!note.isOpen())
            continue;
        out.openFieldNotes.append(note);
        if (note.urgency == FieldNote::Urgency::Urgent)
            ++out.urgentFieldNoteCount;
    }
    return out;
}

QList<OverviewTile> overviewTiles(const PrioritisationFigures &f)
{
    const QString since = f.dayLabel.toLower() == QStringLiteral("yesterday") ? QStringLiteral("yesterday") : f.dayLabel;
    const int openNotes = int(f.openFieldNotes.size());
    return {
        {QStringLiteral("Shipped"), f.shippedCount, QStringLiteral("Since ") + since, ThemeColor::Green},
        {QStringLiteral("In progress"), f.inProgressCount, QStringLiteral("On the board"), ThemeColor::Blue},
        {QStringLiteral("Waiting for triage"), f.waitingForTriageCount, QStringLiteral("No status yet"),
         f.waitingForTriageCount > 0 ? ThemeColor::Orange : ThemeColor::TextPrimary},
        {QStringLiteral("Committed"), f.overdueCount,
         QStringLiteral("overdue · ") + QString::number(f.dueThisWeekCount) + QStringLiteral(" due this week"),
         f.overdueCount > 0 ? ThemeColor::Red : ThemeColor::TextPrimary},
        {QStringLiteral("Open bugs"), f.openBugCount, QStringLiteral("Type or label"), ThemeColor::TextPrimary},
        {QStringLiteral("From the field"), openNotes,
         f.urgentFieldNoteCount > 0 ? QString::number(f.urgentFieldNoteCount) + QStringLiteral(" urgent") : QStringLiteral("Open points"),
         f.urgentFieldNoteCount > 0 ? ThemeColor::Red : ThemeColor::TextPrimary},
    };
}

} // namespace fieldnotes
