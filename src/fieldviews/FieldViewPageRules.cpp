#include "fieldviews/FieldViewPageRules.h"

#include "fieldviews/IssueSignals.h"
#include "issues/IssueFieldValue.h"
#include "metrics/DurationFormat.h"

#include <QLocale>

namespace fieldviewpage {

namespace {

QStringView trimmed(QStringView text, auto isTrimmed)
{
    while (!text.isEmpty() && isTrimmed(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isTrimmed(text.back()))
        text.chop(1);
    return text;
}

void collectLeaves(const QList<FieldGroup> &groups, QList<IssueRecord> &out)
{
    for (const FieldGroup &group : groups) {
        if (!group.children.isEmpty())
            collectLeaves(group.children, out);
        else
            out.append(group.issues);
    }
}

void collectKeys(const QList<FieldGroup> &groups, QStringList &out)
{
    for (const FieldGroup &group : groups) {
        out.append(group.id());
        collectKeys(group.children, out);
    }
}

} // namespace

QList<IssueRecord> searched(const QList<IssueRecord> &issues, const QString &search)
{
    // Only spaces and tabs count as white space here, and the hash signs go after them, so a
    // space after a leading hash sign stays part of the search.
    QStringView text = trimmed(search, [](QChar c) { return c == u' ' || c == u'\t'; });
    text = trimmed(text, [](QChar c) { return c == u'#'; });
    if (text.isEmpty())
        return issues;
    const QString needle = text.toString();
    const QLocale locale;
    const QString folded = locale.toLower(needle);
    QList<IssueRecord> kept;
    for (const IssueRecord &issue : issues) {
        if (locale.toLower(issue.title).contains(folded) || QString::number(issue.number) == needle)
            kept.append(issue);
    }
    return kept;
}

QList<IssueRecord> leafIssues(const QList<FieldGroup> &groups)
{
    QList<IssueRecord> out;
    collectLeaves(groups, out);
    return out;
}

QList<IssueRecord> orderedIssues(const FieldView &view, const QList<IssueRecord> &pageIssues, FieldContext &context)
{
    QList<FieldGroup> groups;
    switch (view.layout) {
    case FieldViewLayout::table:
    case FieldViewLayout::aging:
        return pageIssues;
    case FieldViewLayout::board:
        if (view.dimensions.isEmpty())
            return pageIssues;
        groups = fieldviewmodels::buildFieldGroups(pageIssues, {view.dimensions.first()}, context, FieldGroupOrder::value,
                                                   view.measure);
        break;
    case FieldViewLayout::outline:
        groups = fieldviewmodels::buildFieldGroups(pageIssues, view.dimensions, context, view.groupOrder, view.measure);
        break;
    case FieldViewLayout::grid:
        groups = fieldviewmodels::buildFieldGroups(pageIssues, view.dimensions, context, FieldGroupOrder::value,
                                                   view.measure);
        break;
    }
    if (view.dimensions.isEmpty())
        return pageIssues;
    QList<IssueRecord> out;
    QSet<QString> seen;
    for (IssueRecord &issue : leafIssues(groups)) {
        if (!seen.contains(issue.id)) {
            seen.insert(issue.id);
            out.append(std::move(issue));
        }
    }
    return out;
}

QString issueCount(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 issue") : QString::number(n) + QStringLiteral(" issues");
}

QList<ShownField> shownFieldValues(const IssueRecord &issue, const QList<FieldKey> &keys, FieldContext &context)
{
    QList<ShownField> out;
    for (const FieldKey &key : keys) {
        QList<FieldValue> values = fieldvalues::fieldValues(issue, context, key);
        values.removeIf([](const FieldValue &value) { return value.isNoValue(); });
        if (!values.isEmpty())
            out.append(ShownField{key, std::move(values)});
    }
    return out;
}

QString flagHelpText(const QList<IssueSignals::Flag> &flags)
{
    QStringList lines;
    for (IssueSignals::Flag flag : flags)
        lines.append(issuesignals::rawText(flag) + QStringLiteral(": ") + issuesignals::explanation(flag));
    return lines.join(u'\n');
}

QStringList detailParts(const IssueRecord &issue, const IssueSignals &signals)
{
    const QChar dot(0x00B7);
    QStringList parts{issue.repo + u'#' + QString::number(issue.number)};
    if (signals.status && signals.timeInStatus)
        parts.append(dot + QStringLiteral(" ") + *signals.status + QStringLiteral(" for ") + formatDuration(*signals.timeInStatus));
    if (signals.inProgress)
        parts.append(dot + QStringLiteral(" ") + formatDuration(*signals.inProgress) + QStringLiteral(" in progress"));
    return parts;
}

QStringList allGroupKeys(const QList<FieldGroup> &groups)
{
    QStringList out;
    collectKeys(groups, out);
    return out;
}

QString selectGroupLabel(qsizetype n)
{
    return n == 1 ? QStringLiteral("Select Issue") : QStringLiteral("Select ") + QString::number(n) + QStringLiteral(" Issues");
}

std::optional<QString> fillInField(const FieldGroup &group, const FieldKey &key, const Board *board)
{
    if (group.path.isEmpty() || !group.path.constLast().isNoValue() || key.kind != FieldKey::Case::field || !board
        || !board->field(key.name))
        return std::nullopt;
    return key.name;
}

QList<BoardField> fillableFields(const Board &board)
{
    QList<BoardField> out;
    for (const BoardField &field : board.boardFields) {
        if ((field.dataType == u"SINGLE_SELECT" || field.dataType == u"ITERATION") && !field.options.isEmpty())
            out.append(field);
    }
    return out;
}

const IssueFieldValue *boardValue(const IssueRecord &issue, std::optional<qint64> board, const QString &field)
{
    if (!board)
        return nullptr;
    const IssueProjectFields *fields = issue.fieldsInProject(*board);
    return fields ? fields->values.get(field) : nullptr;
}

QList<FieldChange> proposeOption(const BoardField &field, const BoardOption &option, const QList<IssueRecord> &issues,
                                 const FieldView &view)
{
    QList<FieldChange> out;
    for (const IssueRecord &issue : issues) {
        const IssueFieldValue *value = boardValue(issue, view.projectNumber, field.name);
        if (value && value->displayText().compare(option.name, Qt::CaseInsensitive) == 0)
            continue;
        out.append(FieldChange{issue, field.name, option.name});
    }
    return out;
}

QList<FieldChange> proposeClear(const BoardField &field, const QList<IssueRecord> &issues, const FieldView &view)
{
    QList<FieldChange> out;
    for (const IssueRecord &issue : issues) {
        const IssueFieldValue *value = boardValue(issue, view.projectNumber, field.name);
        if (value && !value->displayText().isEmpty())
            out.append(FieldChange{issue, field.name, std::nullopt});
    }
    return out;
}

QList<FieldKey> offeredKeys(const FieldView &view, const Board *board)
{
    QList<FieldKey> out;
    if (view.projectNumber && board) {
        for (const BoardField &field : board->boardFields) {
            static const QStringList groupable{QStringLiteral("SINGLE_SELECT"), QStringLiteral("ITERATION"),
                                               QStringLiteral("NUMBER"), QStringLiteral("DATE"), QStringLiteral("TEXT")};
            if (groupable.contains(field.dataType) && field.name != u"Title")
                out.append(FieldKey::boardField(field.name));
        }
    } else {
        for (const FieldKey &key : view.dimensions) {
            if (key.kind == FieldKey::Case::field)
                out.append(key);
        }
    }
    for (auto kind = std::size_t(FieldKey::Case::repository); kind < FieldKey::caseCount; ++kind)
        out.append(FieldKey::of(FieldKey::Case(kind)));
    return out;
}

QList<IssueRecord> chosen(const QList<IssueRecord> &issues, const QSet<QString> &ids)
{
    QList<IssueRecord> out;
    for (const IssueRecord &issue : issues) {
        if (ids.contains(issue.id))
            out.append(issue);
    }
    return out;
}

QString noBoardMenuText(const FieldView &view)
{
    return view.projectNumber ? QStringLiteral("Loading the board's fields")
                              : QStringLiteral("Pick a board in Edit View to set its fields");
}

} // namespace fieldviewpage
