/*
 * Builds the prompt that asks for a triage of GitHub issues, and turns the reply into suggestions
 * tied to known issues. On the way out, triageFields() picks the board fields to offer and
 * triagePrompt() joins them with the categories and the blocks made by issueBlock(). On the way
 * back, decodeSuggestions() reads the reply and matchSuggestions() assigns each result to an
 * issue. Decoding is lenient: an element that cannot be used is skipped without losing the others.
 * Sending the prompt is up to the caller.
 */
#include "claude/Triage.h"
#include "foundation/Graphemes.h"

#include "claude/ClaudeReply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <cmath>
#include <limits>

namespace triage {

namespace {

const QString instructions = QStringLiteral(
    "Triage these GitHub issues for an engineering team. For each, suggest a value for each board field below "
    "where you can tell (leave a field out when you can't), the investment category it belongs to, whether it's "
    "a good task to hand to an AI coding agent (clear, self-contained, low risk), and one short sentence of why.");

// The keys shown here are the ones decodeSuggestion() looks up, so the two must change together.
const QString replyContract = QStringLiteral(
    "Reply with only a JSON list: [{\"number\": 123, \"repo\": \"owner/name\", \"fields\": {\"Field\": \"Option\"}, "
    "\"category\": \"Name\", \"agent\": true, \"why\": \"...\"}]");

// A missing key, null or a number all give none, while an empty string is kept as a value.
std::optional<QString> text(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

} // namespace

// Offers only fields with a fixed set of options to choose from, and never Status. The field that
// holds the investment category is left out too, since the prompt asks for the category
// separately. Names are compared with case.
QList<BoardField> triageFields(const QList<BoardField> &boardFields, const std::optional<QString> &categoryField)
{
    QList<BoardField> offered;
    for (const BoardField &field : boardFields) {
        if (field.dataType != u"SINGLE_SELECT" || field.name == u"Status" || field.options.isEmpty())
            continue;
        if (categoryField && field.name == *categoryField)
            continue;
        offered.append(field);
    }
    return offered;
}

QString fieldLine(const BoardField &field)
{
    return QStringLiteral("- ") + field.name + QStringLiteral(": ") + field.options.join(QStringLiteral(" | "));
}

// The limit of 1500 on the body keeps one long issue from swelling the prompt. Without a body the
// block ends after its labels line.
QString issueBlock(const IssueRecord &issue, const std::optional<QString> &body)
{
    return QStringLiteral("### ") + issue.repo + u'#' + QString::number(issue.number) + QStringLiteral(": ")
           + issue.title + QStringLiteral("\nLabels: ") + issue.labels.join(QStringLiteral(", ")) + u'\n'
           + (body ? graphemes::prefix(*body, 1500) : QString());
}

QString triagePrompt(const QList<BoardField> &fields, const QList<InvestmentCategory> &categories,
                     const QStringList &issueBlocks)
{
    QStringList fieldLines;
    for (const BoardField &field : fields)
        fieldLines.append(fieldLine(field));
    QString fieldText = fieldLines.join(u'\n');
    // Keeps the heading in the prompt from standing over nothing when no field is offered.
    if (fieldText.isEmpty())
        fieldText = QStringLiteral("(none)");
    QStringList categoryLines;
    for (const InvestmentCategory &category : categories)
        categoryLines.append(QStringLiteral("- ") + category.name + QStringLiteral(": ") + category.details);

    return instructions + QStringLiteral("\n\nBoard fields and their options (use them exactly):\n") + fieldText
           + QStringLiteral("\n\nInvestment categories:\n") + categoryLines.join(u'\n')
           + QStringLiteral("\n\nIssues:\n") + issueBlocks.join(QStringLiteral("\n\n")) + QStringLiteral("\n\n")
           + replyContract;
}

// Accepts the number as 123, "123" or " #123 ", since a reply may use any of these; everything
// else gives none.
std::optional<qint64> issueNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Runs before the cast, which is undefined for a double out of range. Up to 9.0e15, just
        // under 2^53, a double holds each whole number exactly. 12.5 and 0 are refused.
        if (std::trunc(number) != number || number < 1 || number > 9.0e15)
            return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString(); // kept: the view below reads it
    QStringView digits = QStringView(text).trimmed();
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    // Fifteen digits always fit a qint64, so the conversion below cannot overflow.
    if (digits.isEmpty() || digits.size() > 15)
        return std::nullopt;
    // Refuses signs, inner spaces and digits of other scripts: "-5" and "# 12" both give none.
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const qint64 number = digits.toLongLong();
    return number > 0 ? std::optional<qint64>(number) : std::nullopt;
}

// Suggestions hold field values as text, so other simple JSON types are converted: true becomes
// "Yes", 3.0 becomes "3", 0.5 stays "0.5". Null, lists and objects give none, and the field is
// dropped.
std::optional<QString> fieldValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // The bounds lie just inside the range of qint64, so the cast is defined.
        if (std::trunc(number) == number && number >= -9.2e18 && number <= 9.2e18)
            return QString::number(static_cast<qint64>(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    default:
        return std::nullopt;
    }
}

// Only a usable number is required. The other members may be missing or of the wrong type without
// losing the suggestion.
std::optional<Suggestion> decodeSuggestion(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const std::optional<qint64> number = issueNumber(object.value(QLatin1String("number")));
    if (!number)
        return std::nullopt;
    Suggestion suggestion;
    suggestion.number = *number;
    suggestion.repo = text(object.value(QLatin1String("repo")));
    // toObject() gives an empty object when "fields" is missing or of another type, so the loop
    // simply does not run.
    const QJsonObject fields = object.value(QLatin1String("fields")).toObject();
    for (auto field = fields.begin(); field != fields.end(); ++field)
        if (const std::optional<QString> fieldText = fieldValue(field.value()); fieldText && !fieldText->isEmpty())
            suggestion.fields.insert(field.key(), *fieldText);
    suggestion.category = text(object.value(QLatin1String("category")));
    const QJsonValue agent = object.value(QLatin1String("agent"));
    // Takes a real boolean or a word in any case, so "Yes" counts as true and any word not listed
    // as false. Other types leave the member at its initial value.
    if (agent.isBool()) {
        suggestion.agent = agent.toBool();
    } else if (agent.isString()) {
        const QString word = agent.toString().toLower();
        suggestion.agent = word == u"yes" || word == u"true" || word == u"y";
    }
    suggestion.why = text(object.value(QLatin1String("why")));
    return suggestion;
}

// Gives none when the reply is no list or no element of it decodes, so an empty list counts as
// unreadable, not as zero suggestions.
std::optional<QList<Suggestion>> decodeSuggestions(const QString &reply)
{
    return claude::decodeReply(reply, [](const QJsonDocument &document) -> std::optional<QList<Suggestion>> {
        if (!document.isArray())
            return std::nullopt;
        QList<Suggestion> suggestions;
        for (const QJsonValue &element : document.array())
            if (std::optional<Suggestion> suggestion = decodeSuggestion(element))
                suggestions.append(std::move(*suggestion));
        if (suggestions.isEmpty())
            return std::nullopt;
        return suggestions;
    });
}

// Each suggestion must fit exactly one issue by number and, if it names one, by repository
// regardless of case; otherwise it is counted as dropped. When two suggestions fit the same issue,
// the later one replaces the earlier.
Matched matchSuggestions(const QList<Suggestion> &suggestions, const QList<IssueRecord> &issues)
{
    Matched matched;
    for (const Suggestion &suggestion : suggestions) {
        const IssueRecord *found = nullptr;
        int candidates = 0;
        for (const IssueRecord &issue : issues) {
            if (issue.number != suggestion.number)
                continue;
            if (suggestion.repo && issue.repo.compare(*suggestion.repo, Qt::CaseInsensitive) != 0)
                continue;
            if (!found)
                found = &issue;
            ++candidates;
        }
        // Without a repository, a number that two repositories share names neither issue.
        if (!found || candidates > 1) {
            ++matched.dropped;
            continue;
        }
        matched.byIssue.insert(found->id, suggestion);
    }
    return matched;
}

// Empty when nothing was dropped, so there is no sentence to show; one has its own wording for the
// singular.
QString droppedSentence(int dropped)
{
    if (dropped <= 0)
        return {};
    if (dropped == 1)
        return QStringLiteral("1 suggestion named no issue of this list and was left out.");
    return QStringLiteral("%1 suggestions named no issue of this list and were left out.").arg(dropped);
}

} // namespace triage
