/*
 * Turns an issue into the values it shows for one key, each a name with a sort place, and defines
 * how those values compare. fieldValues picks a helper by the key's kind, and an issue without a
 * value gets the shared list holding noValue, so callers can group it like any other. The helpers
 * read the board number, option order, time zone, history and harness from the FieldContext. That
 * context also caches each issue's signals, which the attention and time-in-status keys share.
 */
#include "fieldviews/FieldValues.h"

#include "foundation/NaturalOrder.h"

#include <QLocale>

#include <cmath>
#include <limits>

// The infinite order puts this entry after every finite order, whatever the names are.
const FieldValue FieldValue::noValue{std::nullopt, std::numeric_limits<double>::infinity()};

const QList<FieldValue> &FieldValue::noValueList()
{
    static const QList<FieldValue> list{noValue};
    return list;
}

// Both halves count: a named value with an infinite order is not noValue, and neither is a
// nameless one with order 0.
bool FieldValue::isNoValue() const
{
    return !name && std::isinf(order) && order > 0;
}

bool operator<(const FieldValue &a, const FieldValue &b)
{
    if (a.order != b.order)
        return a.order < b.order; // false for NaN either way
    if (std::isnan(a.order) || std::isnan(b.order))
        return false;
    // A missing name compares as empty text, which would sort first among equal orders; it is the
    // order, not the name, that keeps noValue last.
    return naturalCompare(a.name.value_or(QString()), b.name.value_or(QString())) < 0;
}

// The history and harness pointers are kept but not owned, so both must outlive the context. The
// board record is not passed here and stays null until setBoardRecord is called.
FieldContext::FieldContext(std::optional<qint64> board, IssueWorkflow workflow, QDateTime now,
                           const IssueHistory *history, const HarnessIndex *harness, QTimeZone zone)
    : m_board(board)
    , m_workflow(std::move(workflow))
    , m_now(std::move(now))
    , m_history(history)
    , m_harness(harness)
    , m_zone(std::move(zone))
{
}

// The cache is keyed by issue id alone, so a second record with the same id gets the signals of
// the first. The reference points into the hash, and asking for another issue can insert and move
// entries, so use it before the next call.
const IssueSignals &FieldContext::signals(const IssueRecord &issue)
{
    auto it = m_cache.find(issue.id);
    if (it == m_cache.end())
        it = m_cache.insert(issue.id, issuesignals::computeSignals(issue, m_board, m_workflow, m_now));
    return *it;
}

namespace fieldvalues {

namespace {

QList<FieldValue> one(QString name, double order = 0)
{
    return {FieldValue{std::move(name), order}};
}

// Only a missing text counts as no value; a present but empty one becomes a value with an empty
// name.
QList<FieldValue> oneOrNone(const std::optional<QString> &name)
{
    return name ? one(*name) : FieldValue::noValueList();
}

// Every entry gets order 0, so assignees and labels sort purely by name.
QList<FieldValue> eachOrNone(const QStringList &names)
{
    if (names.isEmpty())
        return FieldValue::noValueList();
    QList<FieldValue> values;
    values.reserve(names.size());
    for (const QString &name : names)
        values.append(FieldValue{name, 0});
    return values;
}

double epochSeconds(const QDateTime &instant)
{
    return double(instant.toMSecsSinceEpoch()) / 1000.0;
}

// Every instant of one local month must give the same name and the same order, or the month would
// split into several groups. So the order is the start of the month in the zone, not the instant
// itself. For example, 2024-03-31 23:30 UTC in a zone two hours ahead is already April: the value
// sorts at 1 April 00:00 local time, 1711922400 seconds.
QList<FieldValue> monthValue(const QDateTime &instant, const QTimeZone &zone)
{
    const QDateTime local = instant.toTimeZone(zone);
    const QDate first(local.date().year(), local.date().month(), 1);
    const QDateTime start = first.startOfDay(zone);
    // Falls back to the instant itself if the zone yields no valid start for the first of the
    // month.
    const QDateTime month = start.isValid() ? start : instant;
    return one(QLocale().toString(month.toTimeZone(zone).date(), QStringLiteral("MMM yyyy")), epochSeconds(month));
}

//! A single-select value's place: its option's index among the board's current options, found
//! by name; an option the board no longer lists goes after every listed one. Without the board's
//! record, the place stored at the last sync.
double optionOrder(const IssueFieldValue::OptionValue &option, const FieldContext &context, const QString &fieldName)
{
    const Board *board = context.boardRecord();
    const bool sameBoard = board && context.board() && board->number == *context.board();
    const BoardField *field = sameBoard ? board->field(fieldName) : nullptr;
    if (!field || field->dataType != QLatin1String("SINGLE_SELECT"))
        return double(option.position);
    for (qsizetype i = 0; i < field->options.size(); ++i) {
        if (field->options.at(i).name == option.name)
            return double(i);
    }
    return double(field->options.size());
}

// Each step can end in no value: no board in the context, an issue that is not on that board, or a
// field that is not set there. Numbers, dates and iterations sort by their quantity while showing
// their text.
QList<FieldValue> boardFieldValues(const IssueRecord &issue, const FieldContext &context, const QString &name)
{
    if (!context.board())
        return FieldValue::noValueList();
    const IssueProjectFields *fields = issue.fieldsInProject(*context.board());
    if (!fields)
        return FieldValue::noValueList();
    const IssueFieldValue *value = fields->values.get(name);
    if (!value)
        return FieldValue::noValueList();
    switch (value->kind()) {
    case IssueFieldValue::Kind::Text:
        return one(value->displayText());
    case IssueFieldValue::Kind::Number:
        return one(value->displayText(), value->asNumber()->number);
    case IssueFieldValue::Kind::Date:
        return one(value->displayText(), epochSeconds(value->asDate()->date));
    case IssueFieldValue::Kind::Option:
        return one(value->asOption()->name, optionOrder(*value->asOption(), context, name));
    case IssueFieldValue::Kind::Iteration:
        return one(value->asIteration()->title, epochSeconds(value->asIteration()->start));
    case IssueFieldValue::Kind::Options: {
        const QStringList &names = value->asOptions()->names;
        // An empty selection would otherwise return an empty list and drop the issue from every
        // group.
        if (names.isEmpty())
            return FieldValue::noValueList();
        QList<FieldValue> values;
        for (qsizetype i = 0; i < names.size(); ++i)
            values.append(FieldValue{names.at(i), double(i)});
        return values;
    }
    }
    return FieldValue::noValueList();
}

// Several pull requests of one kind collapse into one value: two merged and one open give "Merged
// PR" at 0 and "Open PR" at 1.
QList<FieldValue> linkedPullRequestValues(const IssueRecord &issue)
{
    bool merged = false, open = false, closed = false;
    for (const IssueLinkedPullRequest &pull : issue.linkedPullRequests) {
        // A merge time outranks the stored state, so a merged pull request whose state reads
        // "CLOSED" counts as merged only.
        const QString kind = pull.mergedAt ? QStringLiteral("MERGED") : pull.state;
        merged |= kind == QLatin1String("MERGED");
        open |= kind == QLatin1String("OPEN");
        closed |= kind == QLatin1String("CLOSED");
    }
    QList<FieldValue> values;
    if (merged)
        values.append(FieldValue{QStringLiteral("Merged PR"), 0});
    if (open)
        values.append(FieldValue{QStringLiteral("Open PR"), 1});
    if (closed)
        values.append(FieldValue{QStringLiteral("Closed PR"), 2});
    return values.isEmpty() ? FieldValue::noValueList() : values;
}

QString parentIssueLabel(const QString &parentId, const FieldContext &context)
{
    if (const IssueHistory *history = context.history()) {
        const auto it = history->issues.constFind(parentId);
        // The title is filled in last, so a "%1" inside it stays plain text.
        if (it != history->issues.cend())
            return QStringLiteral("#%1 %2").arg(it->number).arg(it->title);
    }
    // All parents the history does not hold share this text, and so fall into one group.
    return QStringLiteral("Another issue");
}

QList<FieldValue> harnessValues(const IssueRecord &issue, const FieldContext &context, HarnessKind kind,
                                const QString &name)
{
    const HarnessIndex *harness = context.harness();
    if (!harness)
        return FieldValue::noValueList();
    for (const HarnessMatch &match : harness->matches(issue.repo, issue.number)) {
        // One match must meet both conditions; a document of the right kind that merely mentions
        // the issue without having it as subject does not count.
        if (match.isSubject && match.document.kind == kind)
            return one(name);
    }
    return FieldValue::noValueList();
}

} // namespace

// The context is not const because the attention and ageInStatus cases may fill its signals cache.
QList<FieldValue> fieldValues(const IssueRecord &issue, FieldContext &context, const FieldKey &key)
{
    using Case = FieldKey::Case;
    switch (key.kind) {
    case Case::field:
        return boardFieldValues(issue, context, key.name);
    case Case::repository: {
        const QStringList pieces = issue.repo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // "acme/web" gives "web", so repositories of different owners with the same last piece
        // share a value. A text of slashes only has no pieces and is shown as it stands.
        return one(pieces.isEmpty() ? issue.repo : pieces.last());
    }
    case Case::issueType:
        return oneOrNone(issue.issueType);
    case Case::assignee:
        return eachOrNone(issue.assignees);
    case Case::label:
        return eachOrNone(issue.labels);
    case Case::milestone:
        return oneOrNone(issue.milestone);
    case Case::author:
        return oneOrNone(issue.author);
    case Case::linkedPullRequest:
        return linkedPullRequestValues(issue);
    case Case::parent:
        return issue.parentID ? one(parentIssueLabel(*issue.parentID, context)) : FieldValue::noValueList();
    case Case::subIssues:
        return issue.subIssuesAddedAt.isEmpty() ? FieldValue::noValueList() : one(QStringLiteral("Has sub-issues"));
    case Case::created:
        return monthValue(issue.createdAt, context.zone());
    case Case::closed:
        return issue.closedAt ? monthValue(*issue.closedAt, context.zone()) : FieldValue::noValueList();
    case Case::attention: {
        const IssueSignals &signals = context.signals(issue);
        if (signals.flags.isEmpty())
            return FieldValue::noValueList();
        QList<FieldValue> values;
        // The flag's enum number is the order, so values sort by the enum's declaration and not by
        // their text.
        for (const IssueSignals::Flag flag : signals.flags)
            values.append(FieldValue{issuesignals::rawText(flag), double(int(flag))});
        return values;
    }
    case Case::ageInStatus: {
        const IssueSignals &signals = context.signals(issue);
        if (!signals.timeInStatus)
            return FieldValue::noValueList();
        const int bucket = durationBucket(*signals.timeInStatus);
        // The bucket number doubles as the order, so "Under a day" (0) comes before "1 to 3 days"
        // (1), which sorting by text would reverse.
        return one(durationBucketLabel(bucket), bucket);
    }
    case Case::plan:
        return harnessValues(issue, context, HarnessKind::plans, QStringLiteral("Has plan"));
    case Case::requirement:
        return harnessValues(issue, context, HarnessKind::requirements, QStringLiteral("Has requirement"));
    }
    return FieldValue::noValueList();
}

// Upper bounds are exclusive: exactly 3 days, 259200 seconds, fails `days < 3` and lands in bucket
// 2. A negative duration lands in bucket 0.
int durationBucket(double seconds)
{
    const double days = seconds / 86400.0;
    if (days < 1)
        return 0;
    if (days < 3)
        return 1;
    if (days < 7)
        return 2;
    if (days < 14)
        return 3;
    if (days < 30)
        return 4;
    return 5; // NaN lands here too
}

// The texts describe the limits in durationBucket, so the two must change together. Any number
// outside 0 to 4 gets the last label.
QString durationBucketLabel(int bucket)
{
    switch (bucket) {
    case 0:
        return QStringLiteral("Under a day");
    case 1:
        return QStringLiteral("1 to 3 days");
    case 2:
        return QStringLiteral("3 to 7 days");
    case 3:
        return QStringLiteral("1 to 2 weeks");
    case 4:
        return QStringLiteral("2 to 4 weeks");
    default:
        return QStringLiteral("Over a month");
    }
}

} // namespace fieldvalues
