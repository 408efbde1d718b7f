#include "investments/InvestmentResolution.h"

#include "foundation/Json.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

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

InvestmentItem InvestmentItem::make(const IssueRecord &issue)
{
    InvestmentItem item;
    item.labels = issue.labels;
    item.title = issue.title;
    item.repository = issue.repo;
    item.issueType = issue.issueType;
    item.milestone = issue.milestone;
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
        return {repository, pieces.isEmpty() ? repository : pieces.constLast()};
    }
    if (field == QLatin1String("issueType"))
        return issueType ? QStringList{*issueType} : QStringList{};
    if (field == QLatin1String("milestone"))
        return milestone ? QStringList{*milestone} : QStringList{};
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

//! Patterns compiled once for the life of the process; a pattern that does not compile is kept as
//! null so it is not compiled again.
std::shared_ptr<const QRegularExpression> compiled(const QString &pattern)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const QRegularExpression>> cache;
    QMutexLocker lock(&mutex);
    const auto found = cache.constFind(pattern);
    if (found != cache.cend())
        return *found;
    // PCRE2's own match limit stops a search that backtracks without end: the match then fails
    // (no match) instead of running on.
    auto expression = std::make_shared<const QRegularExpression>(pattern, QRegularExpression::CaseInsensitiveOption);
    std::shared_ptr<const QRegularExpression> kept = expression->isValid() ? expression : nullptr;
    if (kept)
        kept->optimize();
    cache.insert(pattern, kept);
    return kept;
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
        const std::shared_ptr<const QRegularExpression> expression = compiled(wanted);
        return expression && expression->match(value).hasMatch();
    }
    return false;
}

const InvestmentCategory *categoryById(const InvestmentConfig &config, const QUuid &id)
{
    for (const InvestmentCategory &category : config.categories)
        if (category.id == id)
            return &category;
    return nullptr;
}

const InvestmentCategory *byGitHubValue(const InvestmentConfig &config, const QString &text)
{
    for (const InvestmentCategory &category : config.categories)
        if (category.githubValue && !category.githubValue->isEmpty()
            && category.githubValue->compare(text, Qt::CaseInsensitive) == 0)
            return &category;
    return nullptr;
}

} // namespace

bool conditionMet(const InvestmentCondition &condition, const InvestmentItem &item)
{
    const QString wanted = condition.value.trimmed();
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
    return std::any_of(values.cbegin(), values.cend(),
                       [&](const QString &value) { return valueMeets(condition.op, value, wanted); });
}

namespace {

const InvestmentCategory *ruleCategoryOf(const InvestmentConfig &config, const InvestmentItem &item)
{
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
        for (const auto &entry : board->values)
            if (entry.key.compare(tracking.field, Qt::CaseInsensitive) == 0)
                return byGitHubValue(config, entry.value.displayText());
    }
    return nullptr;
}

} // namespace

const InvestmentCategory *ruleCategory(const InvestmentConfig &config, const IssueRecord &issue)
{
    return ruleCategoryOf(config, InvestmentItem::make(issue));
}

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
        return std::nullopt;
    }
    if (const auto manual = config.manual.constFind(issue.id); manual != config.manual.cend())
        if (const InvestmentCategory *c = categoryById(config, *manual))
            return Placement{c, InvestmentSource::Manual};
    if (const InvestmentCategory *c = ruleCategory(config, issue))
        return Placement{c, InvestmentSource::Issue};
    if (parent)
        if (const InvestmentCategory *c = ruleCategory(config, *parent))
            return Placement{c, InvestmentSource::Parent};
    return std::nullopt;
}

InvestmentConfig effectiveConfig(const std::optional<InvestmentConfig> &stored)
{
    // The starter categories get new ids at every build; one build per run keeps a list opened on
    // one of them (a drill, a category being edited) finding it until a configuration is stored.
    static const InvestmentConfig starter = InvestmentConfig::defaultConfig();
    return stored ? *stored : starter;
}

} // namespace investments
