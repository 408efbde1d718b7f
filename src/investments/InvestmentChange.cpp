/*
 * Turns a chosen category into the smallest edit that records it for an issue, and routes that
 * edit by where the organisation keeps its categories. InvestmentChange::make compares the choice
 * with what the issue already carries and yields nothing when they agree; describe puts the result
 * into words. InvestmentPrompt::submit writes in-app choices straight to the configuration but
 * parks GitHub changes as one pending batch and signals it. The rest serves the editors: it
 * collects values seen on issues, ranked by frequency, and spots rules that merely restate a
 * category's GitHub value.
 */
#include "investments/InvestmentChange.h"

#include "investments/InvestmentResolution.h"
#include "investments/InvestmentSettings.h"
#include "org/OrgConfigStore.h"

namespace investments {

// Values shared by several categories appear once per category, so a caller taking one out must
// drop every match, as InvestmentChange::make does with removeIf.
QStringList categoryLabels(const InvestmentConfig &config)
{
    QStringList labels;
    for (const InvestmentCategory &category : config.categories)
        if (category.githubValue && !category.githubValue->isEmpty())
            labels.append(*category.githubValue);
    return labels;
}

} // namespace investments

namespace {

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// No category, a category without a GitHub value and one with an empty value all come out as none.
// To make they mean the same on GitHub: remove the category labels, or clear the field.
std::optional<QString> githubValueOf(const std::optional<InvestmentCategory> &category)
{
    if (category && category->githubValue && !category->githubValue->isEmpty())
        return category->githubValue;
    return std::nullopt;
}

} // namespace

std::optional<InvestmentChange> InvestmentChange::make(const IssueRecord &issue, const std::optional<InvestmentCategory> &category,
                                                       const InvestmentConfig &config)
{
    const InvestmentTracking tracking = config.trackingOrDefault();
    InvestmentChange change;
    change.issue = issue;
    switch (tracking.kind) {
    case InvestmentTracking::Kind::Dovrin: {
        const auto recorded = config.manual.constFind(issue.id);
        // The recorded id counts even when no category has it any more, so going back to the rules
        // still yields a change that removes the entry.
        const std::optional<QUuid> was = recorded != config.manual.cend() ? std::optional(*recorded) : std::nullopt;
        const std::optional<QUuid> wanted = category ? std::optional(category->id) : std::nullopt;
        if (was == wanted)
            return std::nullopt;
        change.category = category;
        return change;
    }
    case InvestmentTracking::Kind::Labels: {
        const std::optional<QString> label = githubValueOf(category);
        QStringList others = investments::categoryLabels(config);
        // Compared by text rather than by category: if two categories share a value, or differ
        // only in case, the label being chosen must not also be removed.
        if (label)
            others.removeIf([&label](const QString &other) { return sameText(other, *label); });
        // With categories "bug" and "feature" and an issue labelled "Bug" and "ui", choosing
        // "feature" removes "Bug", in the issue's own spelling, and leaves "ui" because it belongs
        // to no category.
        for (const QString &present : issue.labels)
            if (std::any_of(others.cbegin(), others.cend(), [&present](const QString &o) { return sameText(o, present); }))
                change.removeLabels.append(present);
        // A label already present in another case counts as present. The change can then still
        // consist of removals alone.
        if (label && std::none_of(issue.labels.cbegin(), issue.labels.cend(), [&label](const QString &l) { return sameText(l, *label); }))
            change.addLabel = label;
        if (!change.addLabel && change.removeLabels.isEmpty())
            return std::nullopt;
        change.category = category;
        return change;
    }
    case InvestmentTracking::Kind::ProjectField: {
        const IssueProjectFields *board = issue.fieldsInProject(tracking.projectNumber);
        std::optional<QString> current;
        // Off the board there is no current value, so the comparison below cannot end early and
        // the option is set together with adding the issue.
        if (board)
            for (const auto &entry : board->values)
                if (sameText(entry.key, tracking.field))
                    current = entry.value.displayText();
        if (const std::optional<QString> option = githubValueOf(category)) {
            if (current && sameText(*current, *option))
                return std::nullopt;
            change.category = category;
            change.setOption = option;
            change.addsToBoard = board == nullptr;
            return change;
        }
        // An issue that is off the board also ends here, so a clearing change concerns an issue
        // that is on it with a value in the field.
        if (!current)
            return std::nullopt;
        change.clearsField = true;
        return change;
    }
    }
    // Each case above returns, so this line serves only a kind outside the enumeration.
    return std::nullopt;
}

// Expects the tracking the change was made under, because the kind decides which members are read.
// For a board field, a missing setOption reads as a clear.
QString InvestmentChange::describe(const InvestmentTracking &tracking) const
{
    switch (tracking.kind) {
    case InvestmentTracking::Kind::Labels: {
        QStringList parts;
        if (addLabel)
            parts.append(QStringLiteral("add label ") + *addLabel);
        if (!removeLabels.isEmpty())
            parts.append(QStringLiteral("remove ") + removeLabels.join(QStringLiteral(", ")));
        return parts.join(QStringLiteral(", "));
    }
    case InvestmentTracking::Kind::ProjectField: {
        QString text = setOption ? QStringLiteral("set ") + tracking.field + QStringLiteral(" to ") + *setOption
                                 : QStringLiteral("clear ") + tracking.field;
        if (addsToBoard)
            text = QStringLiteral("add to ") + tracking.projectTitle + QStringLiteral(", ") + text;
        return text;
    }
    case InvestmentTracking::Kind::Dovrin:
        break;
    }
    return category ? QStringLiteral("choose ") + category->name : QStringLiteral("back to the rules");
}

void InvestmentPrompt::clear()
{
    if (!m_pending)
        return;
    // Emptied before the signal, so a slot reading pending() sees the new state, and one that
    // calls clear() again stops at the check above.
    m_pending.reset();
    Q_EMIT pendingChanged();
}

void InvestmentPrompt::submit(const QList<InvestmentChange> &changes, const QString &org, OrgConfigStore &configs)
{
    if (changes.isEmpty())
        return;
    // An organisation without stored investments is judged by the default configuration, so the
    // tracking is known in that case too.
    const InvestmentConfig config = investments::effectiveConfig(configs.config(org).get<InvestmentSettings>().investments);
    const InvestmentTracking tracking = config.trackingOrDefault();
    if (!tracking.onGitHub()) {
        investments::update(configs, org, [&changes](InvestmentConfig &c) {
            // Applied in list order on one map: insert replaces an earlier id for the same issue,
            // and removing an id that is not there does nothing.
            for (const InvestmentChange &change : changes) {
                if (change.category)
                    c.manual.insert(change.issue.id, change.category->id);
                else
                    c.manual.remove(change.issue.id);
            }
        });
        return;
    }
    // The tracking is kept beside the changes so that they can be described and applied under the
    // one read here, even if the setting changes while they wait. Each batch gets a fresh id,
    // which tells it from an earlier one with equal content.
    m_pending = Pending{QUuid::createUuid(), org, tracking, changes};
    Q_EMIT pendingChanged();
}

namespace investments {

QStringList valuesByFrequency(const QStringList &texts)
{
    // Ties keep the order first seen.
    QStringList order;
    QHash<QString, qsizetype> counts;
    for (const QString &text : texts) {
        auto found = counts.find(text);
        if (found == counts.end()) {
            order.append(text);
            counts.insert(text, 1);
        } else {
            ++*found;
        }
    }
    // For a, b, b, c the order is a, b, c with counts 1, 2, 1, and the result is b, a, c. The sort
    // must be stable for a to stay ahead of c. Every text has a count by now, so the lookups
    // insert nothing.
    std::stable_sort(order.begin(), order.end(), [&counts](const QString &a, const QString &b) { return counts[a] > counts[b]; });
    return order;
}

bool conditionRepeatsGitHubValue(const InvestmentCondition &condition, const QString &githubValue,
                                 const InvestmentTracking &tracking)
{
    if (condition.value.compare(githubValue, Qt::CaseInsensitive) != 0)
        return false;
    // "matches" is left out because its value is a pattern, and equal text does not make it the
    // same test.
    if (condition.op != QLatin1String("isEqual") && condition.op != QLatin1String("contains")
        && condition.op != QLatin1String("startsWith"))
        return false;
    switch (tracking.kind) {
    case InvestmentTracking::Kind::Labels:
        return condition.field == QLatin1String("label");
    case InvestmentTracking::Kind::ProjectField:
        return condition.field == QLatin1String("projectField")
               && condition.projectField.value_or(QString()).compare(tracking.field, Qt::CaseInsensitive) == 0;
    case InvestmentTracking::Kind::Dovrin:
        break;
    }
    return false;
}

bool ruleRepeatsGitHubValue(const InvestmentRule &rule, const InvestmentCategory &category, const InvestmentTracking &tracking)
{
    // The check for no conditions is needed because all_of holds on an empty list, which would
    // make an empty rule count as a repeat.
    if (!category.githubValue || category.githubValue->isEmpty() || rule.conditions.isEmpty())
        return false;
    return std::all_of(rule.conditions.cbegin(), rule.conditions.cend(), [&](const InvestmentCondition &condition) {
        return conditionRepeatsGitHubValue(condition, *category.githubValue, tracking);
    });
}

} // namespace investments

InvestmentSuggestions InvestmentSuggestions::make(const QList<IssueRecord> &issues)
{
    QStringList labels, repositories, types, milestones;
    QMap<QString, QStringList> fieldValues;
    for (const IssueRecord &issue : issues) {
        labels.append(issue.labels);
        repositories.append(issue.repo);
        if (issue.issueType)
            types.append(*issue.issueType);
        if (issue.milestone)
            milestones.append(*issue.milestone);
        // Fields are grouped by name across boards, so same-named fields of two boards share one
        // list. Names differing in case stay separate here.
        for (const IssueProjectFields &board : issue.projectFields)
            for (const auto &entry : board.values)
                fieldValues[entry.key].append(entry.value.displayText());
    }
    InvestmentSuggestions suggestions;
    // The keys are the texts a condition stores in its field member.
    suggestions.values.insert(QStringLiteral("label"), investments::valuesByFrequency(labels));
    suggestions.values.insert(QStringLiteral("repository"), investments::valuesByFrequency(repositories));
    suggestions.values.insert(QStringLiteral("issueType"), investments::valuesByFrequency(types));
    suggestions.values.insert(QStringLiteral("milestone"), investments::valuesByFrequency(milestones));
    for (auto it = fieldValues.cbegin(); it != fieldValues.cend(); ++it)
        suggestions.projectFields.insert(it.key(), investments::valuesByFrequency(it.value()));
    // QMap keys come in code-point order, as the menu lists them.
    suggestions.projectFieldNames = suggestions.projectFields.keys();
    return suggestions;
}

QStringList InvestmentSuggestions::boardFieldValues(const std::optional<QString> &name) const
{
    if (!name)
        return {};
    // Keys are stored as spelled, hence the scan instead of a lookup. If "Kind" and "kind" both
    // exist, the first in key order, "Kind", supplies the values.
    for (auto it = projectFields.cbegin(); it != projectFields.cend(); ++it)
        if (it.key().compare(*name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

QStringList InvestmentSuggestions::githubValueChoices(const InvestmentTracking &tracking,
                                                      const std::optional<QStringList> &boardOptions) const
{
    switch (tracking.kind) {
    case InvestmentTracking::Kind::Labels:
        return values.value(QStringLiteral("label"));
    case InvestmentTracking::Kind::ProjectField:
        // A known board with an empty option list gives no choices; the values seen on issues
        // stand in only when the options are absent.
        if (boardOptions)
            return *boardOptions;
        return boardFieldValues(tracking.field);
    case InvestmentTracking::Kind::Dovrin:
        break;
    }
    return {};
}
