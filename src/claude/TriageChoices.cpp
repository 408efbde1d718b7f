/*
 * Turns Claude's reply into suggestions by issue id, and works out from them and the user's ticks
 * what is to be written. After a run only the set of unticked keys has to change. Whether a chip
 * is valid, whether it is ticked and what it writes are worked out afresh at each call from the
 * same lists, so no second state has to be kept in step. Depending on the tracking, a category
 * ends up among the field changes or among the category choices, never in both.
 */
#include "claude/TriageChoices.h"

namespace triage {

QCoro::Task<Outcome> suggest(claude::ClaudeRunner &runner, QString prompt, QList<IssueRecord> issues,
                             CancellationToken token)
{
    Outcome outcome;
    claude::RunRequest request;
    request.prompt = std::move(prompt);
    QString reply;
    try {
        auto running = runner.run(std::move(request), token);
        reply = co_await std::move(running);
    } catch (const claude::Failure &failure) {
        outcome.error = failure.message();
        co_return outcome;
    }
    const std::optional<QList<Suggestion>> decoded = decodeSuggestions(reply);
    if (!decoded) {
        outcome.error = notAListSentence;
        outcome.rawReply = reply.left(4000);
        co_return outcome;
    }
    Matched matched = matchSuggestions(*decoded, issues);
    outcome.suggestions = std::move(matched.byIssue);
    outcome.dropped = matched.dropped;
    co_return outcome;
}

// The leading null character keeps this key apart from a board field that is itself named
// "category", so the two never share a chip key.
const QString Choices::categoryColumn = QString(QChar(u'\0')) + QStringLiteral("category");

QString Choices::chipKey(const QString &issueId, const QString &column)
{
    return issueId + u'|' + column;
}

QStringList Choices::columns() const
{
    QStringList columns;
    // The outer loop runs over the fields so that the board's order holds, and the break adds a
    // field once however many issues have a value for it.
    for (const BoardField &field : fields)
        for (const Suggestion &suggestion : suggestions)
            if (suggestion.fields.contains(field.name)) {
                columns.append(field.name);
                break;
            }
    for (const Suggestion &suggestion : suggestions)
        if (suggestion.category) {
            columns.append(categoryColumn);
            break;
        }
    return columns;
}

bool Choices::isOption(const QString &field, const QString &value) const
{
    for (const BoardField &offered : fields)
        if (offered.name == field)
            return offered.options.contains(value);
    // A field that was not offered has no options here, so a suggestion for it is never valid and
    // fieldChanges() passes it over.
    return false;
}

const InvestmentCategory *Choices::category(const QString &name) const
{
    for (const InvestmentCategory &candidate : categories)
        if (candidate.name.compare(name, Qt::CaseInsensitive) == 0)
            return &candidate;
    return nullptr;
}

bool Choices::isValid(const QString &issueId, const QString &column) const
{
    const auto suggestion = suggestions.constFind(issueId);
    if (suggestion == suggestions.cend())
        return false;
    // With label tracking even a known category is not valid, so its chip shows but cannot be
    // ticked.
    if (column == categoryColumn)
        return suggestion->category && category(*suggestion->category) && tracking != CategoryTracking::Labels;
    const auto value = suggestion->fields.constFind(column);
    return value != suggestion->fields.cend() && isOption(column, *value);
}

bool Choices::isTicked(const QString &issueId, const QString &column) const
{
    // A chip that was never touched has no key in unticked, so validity is tested too: a value
    // that is no option would otherwise count as ticked.
    return isValid(issueId, column) && !unticked.contains(chipKey(issueId, column));
}

void Choices::toggle(const QString &issueId, const QString &column)
{
    const QString key = chipKey(issueId, column);
    if (!unticked.remove(key))
        unticked.insert(key);
}

void Choices::toggleColumn(const QString &column)
{
    bool allUnticked = true;
    // With three issues and one of them unticked, allUnticked ends false and all three are
    // unticked; the next call finds three keys and removes them. Issues without a suggestion in
    // the column count as well.
    for (const IssueRecord &issue : issues)
        allUnticked = allUnticked && unticked.contains(chipKey(issue.id, column));
    for (const IssueRecord &issue : issues) {
        if (allUnticked)
            unticked.remove(chipKey(issue.id, column));
        else
            unticked.insert(chipKey(issue.id, column));
    }
}

QList<FieldChange> Choices::fieldChanges() const
{
    QList<FieldChange> changes;
    for (const IssueRecord &issue : issues) {
        const auto suggestion = suggestions.constFind(issue.id);
        if (suggestion == suggestions.cend())
            continue;
        for (auto value = suggestion->fields.cbegin(); value != suggestion->fields.cend(); ++value)
            if (isTicked(issue.id, value.key()))
                changes.append({issue.id, value.key(), value.value()});
        // The category is written as its githubValue, which can differ from the name Claude gave;
        // a category without one adds no change.
        if (tracking == CategoryTracking::BoardField && trackingField && suggestion->category
            && !unticked.contains(chipKey(issue.id, categoryColumn))) {
            const InvestmentCategory *chosen = category(*suggestion->category);
            if (chosen && chosen->githubValue)
                changes.append({issue.id, *trackingField, *chosen->githubValue});
        }
    }
    return changes;
}

QList<CategoryChoice> Choices::categoryChoices() const
{
    QList<CategoryChoice> choices;
    // Categories tracked in a board field are already among fieldChanges(); listing them here too
    // would make applyCount() count them twice.
    if (tracking != CategoryTracking::InDovrin)
        return choices;
    for (const IssueRecord &issue : issues) {
        const auto suggestion = suggestions.constFind(issue.id);
        if (suggestion == suggestions.cend() || !suggestion->category
            || unticked.contains(chipKey(issue.id, categoryColumn)))
            continue;
        if (const InvestmentCategory *chosen = category(*suggestion->category))
            choices.append({issue.id, chosen->id});
    }
    return choices;
}

QString Choices::categoryNote() const
{
    switch (tracking) {
    case CategoryTracking::BoardField:
        return QStringLiteral("Categories are written to their board field.");
    case CategoryTracking::Labels:
        return QStringLiteral("Categories tracked by label aren't applied here: assign them from Investments.");
    case CategoryTracking::InDovrin:
        break;
    }
    return QStringLiteral("Categories are set in Dovrin.");
}

} // namespace triage
