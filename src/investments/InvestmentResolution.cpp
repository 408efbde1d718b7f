/*
 * Decides which category an issue falls in and where that answer came from. categoryAndSource
 * picks the path: under GitHub tracking it reads labels or the board field, first on the issue and
 * then on its parent; in the app it tries the choice by hand, the issue's rules and then the
 * parent's rules. Rules are tested against an InvestmentItem, a plain-text view of the issue, with
 * "matches" conditions run through ICU matchers cached per thread. Categories come back as
 * pointers into the configuration passed in, so that configuration must outlive them and stay
 * unchanged while they are used.
 */
#include "investments/InvestmentResolution.h"

#include "foundation/Json.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <unicode/uregex.h>

#include <algorithm>
#include <memory>

QString investmentSourceText(InvestmentSource source)
{
    switch (source) {
    case InvestmentSource::Manual: return QStringLiteral("Chosen by hand");
    case InvestmentSource::Issue: return QStringLiteral("Matched on the issue");
    case InvestmentSource::Parent: return QStringLiteral("Matched on its parent");
    case InvestmentSource::GitHub: return QStringLiteral("From GitHub");
    case InvestmentSource::GitHubParent: return QStringLiteral("From its parent on GitHub");
    }
    return {};
}

InvestmentItem InvestmentItem::make(const IssueRecord &issue, bool withProjectFields)
{
    InvestmentItem item;
    item.labels = issue.labels;
    item.title = issue.title;
    item.repository = issue.repo;
    item.issueType = issue.issueType;
    item.milestone = issue.milestone;
    // Without board fields the item has none to offer, so a condition on one fails. ruleCategory
    // asks for this only when no rule reads a board.
    if (!withProjectFields)
        return item;
    // Boards are flattened by field name, as a condition names a field and not the board it is on.
    for (const IssueProjectFields &board : issue.projectFields)
        for (const auto &entry : board.values)
            item.projectFields.insert(entry.key, entry.value.displayText());
    return item;
}

QStringList InvestmentItem::values(const QString &field) const
{
    if (field == QLatin1String("label"))
        return labels;
    if (field == QLatin1String("title"))
        return {title};
    if (field == QLatin1String("repository")) {
        const QStringList pieces = repository.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Both the full and the short name are offered: "acme/tools" gives "acme/tools" and
        // "tools", so "is tools" holds as well as "starts with acme". Text without any piece falls
        // back to itself.
        return {repository, pieces.isEmpty() ? repository : pieces.constLast()};
    }
    if (field == QLatin1String("issueType"))
        return issueType ? QStringList{*issueType} : QStringList{};
    if (field == QLatin1String("milestone"))
        return milestone ? QStringList{*milestone} : QStringList{};
    // With no values, no condition on the field can hold. Board fields are read through
    // projectFieldValue instead.
    return {};
}

std::optional<QString> InvestmentItem::projectFieldValue(const QString &name) const
{
    for (auto it = projectFields.cbegin(); it != projectFields.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return std::nullopt;
}

namespace investments {

namespace {

// Every thread keeps its own compiled patterns (an ICU matcher is not shared between threads);
// what is known of a pattern's text holds for all of them.
struct Compiled
{
    URegularExpression *expression = nullptr;
    // Owns the matcher. It is held through a shared pointer so that copying a cache entry does not
    // close it twice; closing null does nothing.
    ~Compiled() { uregex_close(expression); }
};

// Patterns that once ran past the time limit: they hold for no issue from then on, so one shared
// pattern that backtracks without end costs one time limit, not one per issue.
struct RanOut
{
    QMutex mutex;
    QSet<QString> patterns;
};

RanOut &ranOut()
{
    // Built on first use, which the language makes safe across threads; access to its contents
    // needs the mutex.
    static RanOut patterns;
    return patterns;
}

bool hasRunOut(const QString &pattern)
{
    RanOut &out = ranOut();
    const QMutexLocker lock(&out.mutex);
    return out.patterns.contains(pattern);
}

void markRunOut(const QString &pattern)
{
    RanOut &out = ranOut();
    const QMutexLocker lock(&out.mutex);
    out.patterns.insert(pattern);
}

//! The thread's matcher of `pattern`, compiled once; null when it does not compile.
URegularExpression *compiled(const QString &pattern)
{
    // Entries stay for the life of the thread. Patterns that failed to compile are kept too, as
    // null, so they are not compiled again for each issue.
    thread_local QHash<QString, std::shared_ptr<Compiled>> cache;
    if (const auto found = cache.constFind(pattern); found != cache.cend())
        return (*found)->expression;
    auto kept = std::make_shared<Compiled>();
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    kept->expression = uregex_open(reinterpret_cast<const UChar *>(pattern.utf16()), int32_t(pattern.size()),
                                   UREGEX_CASE_INSENSITIVE, &where, &status);
    if (U_FAILURE(status)) {
        uregex_close(kept->expression);
        // Set to null so that the destructor does not close it again and callers can recognise an
        // invalid pattern.
        kept->expression = nullptr;
    } else {
        // Set once per matcher and in force for its later searches; without it a heavily
        // backtracking pattern could hold up the thread.
        uregex_setTimeLimit(kept->expression, investments::patternTimeLimit, &status);
    }
    cache.insert(pattern, kept);
    return kept->expression;
}

bool patternFinds(const QString &pattern, const QString &value)
{
    // Asked before compiling, as another thread may have found out about this pattern while this
    // one has no matcher for it yet.
    if (hasRunOut(pattern))
        return false;
    URegularExpression *expression = compiled(pattern);
    if (!expression)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(expression, reinterpret_cast<const UChar *>(value.utf16()), int32_t(value.size()), &status);
    // Searches anywhere in the value instead of matching it whole: "fix" is found in "Hotfix
    // login", since matchers are compiled to ignore case.
    const bool found = U_SUCCESS(status) && uregex_find(expression, 0, &status);
    // Let go of the text, which lives only as long as this call.
    UErrorCode reset = U_ZERO_ERROR;
    // Needs its own status: ICU calls do nothing when handed a failed one, so after a time-out the
    // old text would stay attached.
    uregex_setText(expression, u"", 0, &reset);
    // Only these two outcomes condemn the pattern for every thread. Other errors count as not
    // found for this value alone.
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
        markRunOut(pattern);
        return false;
    }
    return found && U_SUCCESS(status);
}

bool valueMeets(const QString &op, const QString &value, const QString &wanted)
{
    if (op == QLatin1String("isEqual"))
        return value.compare(wanted, Qt::CaseInsensitive) == 0;
    if (op == QLatin1String("contains"))
        return value.contains(wanted, Qt::CaseInsensitive);
    if (op == QLatin1String("startsWith"))
        return value.toLower().startsWith(wanted.toLower());
    if (op == QLatin1String("matches")) {
        return patternFinds(wanted, value);
    }
    // An unknown operation holds for nothing.
    return false;
}

// Null when no category has the id, as with a choice by hand whose category is gone;
// categoryAndSource then goes on to the rules.
const InvestmentCategory *categoryById(const InvestmentConfig &config, const QUuid &id)
{
    for (const InvestmentCategory &category : config.categories)
        if (category.id == id)
            return &category;
    return nullptr;
}

// The first category in configuration order wins when several share a value. Empty GitHub values
// are skipped, so an empty field text selects nothing.
const InvestmentCategory *byGitHubValue(const InvestmentConfig &config, const QString &text)
{
    for (const InvestmentCategory &category : config.categories)
        if (category.githubValue && !category.githubValue->isEmpty()
            && category.githubValue->compare(text, Qt::CaseInsensitive) == 0)
            return &category;
    return nullptr;
}

// A condition's value without the spaces and tabs typed around it; line breaks are part of what
// is wanted (a pattern may mean them).
QString wantedText(const QString &value)
{
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = value.size();
    while (start < end && blank(value.at(start)))
        ++start;
    // The bound on start keeps all-blank text from being trimmed past itself; it ends up empty.
    // Two spaces, "fix" and a line break become "fix" with its line break.
    while (end > start && blank(value.at(end - 1)))
        --end;
    return value.mid(start, end - start);
}

} // namespace

// Trims as conditionMet does, so the state describes the very text that matching uses. The run-out
// check comes first because such a pattern compiles without error and would otherwise be reported
// as fine.
PatternState patternState(const QString &pattern)
{
    const QString wanted = wantedText(pattern);
    if (hasRunOut(wanted))
        return PatternState::RanOut;
    return compiled(wanted) ? PatternState::Fine : PatternState::Invalid;
}

bool conditionMet(const InvestmentCondition &condition, const InvestmentItem &item)
{
    const QString wanted = wantedText(condition.value);
    // A blank condition holds for nothing; otherwise "contains" and "starts with" would accept
    // every value.
    if (wanted.isEmpty())
        return false;
    QStringList values;
    if (condition.field == QLatin1String("projectField")) {
        if (condition.projectField)
            if (const std::optional<QString> value = item.projectFieldValue(*condition.projectField))
                values.append(*value);
    } else {
        values = item.values(condition.field);
    }
    // One fitting value is enough, so a label condition holds if a single label of the issue meets
    // it.
    return std::any_of(values.cbegin(), values.cend(),
                       [&](const QString &value) { return valueMeets(condition.op, value, wanted); });
}

namespace {

const InvestmentCategory *ruleCategoryOf(const InvestmentConfig &config, const InvestmentItem &item)
{
    // Rules of a category are alternatives, while the conditions within one must all hold. The
    // first category in configuration order wins, so reordering categories can move issues. Rules
    // without conditions are skipped because all_of would accept them for every issue.
    for (const InvestmentCategory &category : config.categories)
        for (const InvestmentRule &rule : category.rules)
            if (!rule.conditions.isEmpty()
                && std::all_of(rule.conditions.cbegin(), rule.conditions.cend(),
                               [&item](const InvestmentCondition &c) { return conditionMet(c, item); }))
                return &category;
    return nullptr;
}

const InvestmentCategory *githubCategoryOf(const InvestmentConfig &config, const InvestmentTracking &tracking,
                                           const IssueRecord &issue)
{
    if (tracking.kind == InvestmentTracking::Kind::Labels) {
        // Category order decides, not label order: with categories "feature" then "bug", an issue
        // labelled "bug" and "feature" goes to "feature".
        for (const InvestmentCategory &category : config.categories) {
            if (!category.githubValue || category.githubValue->isEmpty())
                continue;
            for (const QString &label : issue.labels)
                if (label.compare(*category.githubValue, Qt::CaseInsensitive) == 0)
                    return &category;
        }
        return nullptr;
    }
    if (tracking.kind == InvestmentTracking::Kind::ProjectField) {
        const IssueProjectFields *board = issue.fieldsInProject(tracking.projectNumber);
        if (!board)
            return nullptr;
        // The first field of that name settles it, even when its value belongs to no category.
        for (const auto &entry : board->values)
            if (entry.key.compare(tracking.field, Qt::CaseInsensitive) == 0)
                return byGitHubValue(config, entry.value.displayText());
    }
    return nullptr;
}

} // namespace

const InvestmentCategory *ruleCategory(const InvestmentConfig &config, const IssueRecord &issue)
{
    // Every board value's text is made only for rules that read one: most read none, and this runs
    // for every issue of a balance.
    const bool readsBoards = std::any_of(config.categories.cbegin(), config.categories.cend(), [](const InvestmentCategory &category) {
        return std::any_of(category.rules.cbegin(), category.rules.cend(), [](const InvestmentRule &rule) {
            return std::any_of(rule.conditions.cbegin(), rule.conditions.cend(), [](const InvestmentCondition &condition) {
                return condition.field == QLatin1String("projectField");
            });
        });
    });
    return ruleCategoryOf(config, InvestmentItem::make(issue, readsBoards));
}

// Null under in-app tracking, where GitHub carries no category.
const InvestmentCategory *githubCategory(const InvestmentConfig &config, const IssueRecord &issue)
{
    return githubCategoryOf(config, config.trackingOrDefault(), issue);
}

std::optional<Placement> categoryAndSource(const InvestmentConfig &config, const IssueRecord &issue,
                                           const IssueRecord *parent)
{
    const InvestmentTracking tracking = config.trackingOrDefault();
    if (tracking.kind == InvestmentTracking::Kind::Labels || tracking.kind == InvestmentTracking::Kind::ProjectField) {
        if (const InvestmentCategory *c = githubCategoryOf(config, tracking, issue))
            return Placement{c, InvestmentSource::GitHub};
        if (parent)
            if (const InvestmentCategory *c = githubCategoryOf(config, tracking, *parent))
                return Placement{c, InvestmentSource::GitHubParent};
        // Choices by hand and rules are not consulted under GitHub tracking, so an issue without a
        // GitHub category there, or on its parent, has no placement.
        return std::nullopt;
    }
    if (const auto manual = config.manual.constFind(issue.id); manual != config.manual.cend())
        if (const InvestmentCategory *c = categoryById(config, *manual))
            return Placement{c, InvestmentSource::Manual};
    if (const InvestmentCategory *c = ruleCategory(config, issue))
        return Placement{c, InvestmentSource::Issue};
    // A parent passes on only what its rules give; a choice by hand made on the parent does not
    // reach its children.
    if (parent)
        if (const InvestmentCategory *c = ruleCategory(config, *parent))
            return Placement{c, InvestmentSource::Parent};
    return std::nullopt;
}

InvestmentConfig effectiveConfig(const std::optional<InvestmentConfig> &stored)
{
    static const InvestmentConfig starter = InvestmentConfig::defaultConfig();
    // A stored configuration is used as it stands, even with no categories; the starter serves
    // only when none is stored.
    return stored ? *stored : starter;
}

} // namespace investments
