/*
 * Works out what a view's page shows and changes, without drawing anything: search, the order of
 * issues in each layout, the texts of labels and tooltips, the choices in menus, and edited copies
 * of the view. The functions keep no state between calls; those that change a view take it by
 * value and return the new one, so the caller must store the result. Values come from
 * fieldValues() and groups from buildFieldGroups(), so an issue with several values can turn up
 * more than once, and the functions that list or count issues deal with that. The board proposals
 * only describe changes and apply none.
 */
#include "fieldviews/FieldViewPageRules.h"

#include "fieldviews/IssueSignals.h"
#include "issues/IssueFieldValue.h"
#include "foundation/NaturalOrder.h"
#include "metrics/DurationFormat.h"

#include <algorithm>

#include <QLocale>

namespace fieldviewpage {

namespace {

// Narrows a view from both ends and copies nothing, so the text it was made from has to outlive
// the result.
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
        // A group's own list is passed over when it has children, since they were built from the
        // same issues and adding both would list them twice. An issue standing in several leaves
        // is still added once for each.
        if (!group.children.isEmpty())
            collectLeaves(group.children, out);
        else
            out.append(group.issues);
    }
}

void collectKeys(const QList<FieldGroup> &groups, QStringList &out)
{
    for (const FieldGroup &group : groups) {
        // A group's key goes in before those of its children, so the keys come in the order the
        // tree reads from the top.
        out.append(group.id());
        collectKeys(group.children, out);
    }
}

} // namespace

QList<IssueRecord> searched(const QList<IssueRecord> &issues, const QString &search)
{
    // The empty key list makes the other overload fold the titles itself.
    return searched(issues, {}, search);
}

// Folds the titles once for a list that is searched repeatedly, as on each key press. The keys
// match issues by position, so they have to be made again when the list or its order changes.
QStringList searchKeys(const QList<IssueRecord> &issues)
{
    const QLocale locale;
    QStringList keys;
    keys.reserve(issues.size());
    for (const IssueRecord &issue : issues)
        keys.append(locale.toLower(issue.title));
    return keys;
}

QList<IssueRecord> searched(const QList<IssueRecord> &issues, const QStringList &keys, const QString &search)
{
    // Only spaces and tabs count as white space here, and the hash signs go after them, so a
    // space after a leading hash sign stays part of the search.
    QStringView text = trimmed(search, [](QChar c) { return c == u' ' || c == u'\t'; });
    text = trimmed(text, [](QChar c) { return c == u'#'; });
    // A search of nothing but blanks and hash signs counts as no search and keeps the whole list.
    if (text.isEmpty())
        return issues;
    const QString needle = text.toString();
    const QLocale locale;
    // Folded the same way as the titles, by the default locale, as both sides have to agree for
    // the match to ignore case.
    const QString folded = locale.toLower(needle);
    // Without kept keys (a list searched once) each title is folded as it is reached.
    const bool kept = keys.size() == issues.size();
    // Only the lengths are compared, so keys of another list of equal length would be taken as
    // they are and match the wrong issues.
    QList<IssueRecord> found;
    for (qsizetype i = 0; i < issues.size(); ++i) {
        const IssueRecord &issue = issues.at(i);
        // The title may contain the text anywhere, but the number has to match as a whole: "#12"
        // finds issue 12 and titles containing "12", but not issue 123 by its number.
        if ((kept ? keys.at(i) : locale.toLower(issue.title)).contains(folded) || QString::number(issue.number) == needle)
            found.append(issue);
    }
    return found;
}

QList<IssueRecord> leafIssues(const QList<FieldGroup> &groups)
{
    QList<IssueRecord> out;
    collectLeaves(groups, out);
    return out;
}

// Gives the issues in the order the layout shows them, by building the layout's groups and reading
// off their leaves. Table and aging layouts show the page's list as it stands.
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
        // A board takes its columns from the first dimension alone, so further dimensions must not
        // influence the order here.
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
    // Without dimensions there are no groups, and reading off their leaves would give an empty
    // list in place of the page's issues.
    if (view.dimensions.isEmpty())
        return pageIssues;
    QList<IssueRecord> out;
    QSet<QString> seen;
    for (IssueRecord &issue : leafIssues(groups)) {
        // An issue in several groups keeps the first place it has and is dropped from later ones.
        // Its id is noted before the record is moved, as it cannot be relied on afterwards.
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
        // Missing values are taken out first, so a key with nothing to show gets no entry at all,
        // and entries that are there have at least one value.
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
    // A status is mentioned only together with its time. Each part after the first brings its own
    // leading dot, so leaving one out leaves no stray separator.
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

// Names the board field that could be filled in for a group of issues lacking a value: the group's
// own value must be missing, and its key must be a field the loaded board has. The path is tested
// for emptiness before its last value is read, and the board for null before it is asked.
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
        // Both types are set by picking from a list, so a field without options offers nothing to
        // pick.
        if ((field.dataType == u"SINGLE_SELECT" || field.dataType == u"ITERATION") && !field.options.isEmpty())
            out.append(field);
    }
    return out;
}

const IssueFieldValue *boardValue(const IssueRecord &issue, std::optional<qint64> board, const QString &field)
{
    // No board chosen and an issue that is not on the board both give null, so callers have to
    // test the pointer before reading it.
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
        // An issue already showing the option needs no change, and case is ignored: "done" counts
        // as "Done". One without a value falls through and gets a change.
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
        // Only issues with something to clear are listed. The absent option in the change is what
        // marks it as clearing the field.
        if (value && !value->displayText().isEmpty())
            out.append(FieldChange{issue, field.name, std::nullopt});
    }
    return out;
}

// With a board at hand its own fields come first; without one, the fields the view already uses
// are kept, so that its present dimensions can still be offered. The kinds not tied to a board
// follow in both cases.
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
    // Walks the enumeration by number from repository to its end, so a kind added after repository
    // is offered automatically, and moving one before it takes it out.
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

QString directionLabel(const FieldSortBy &by, bool descending)
{
    switch (by.kind) {
    case FieldSortBy::Case::created:
        return descending ? QStringLiteral("Newest first") : QStringLiteral("Oldest first");
    case FieldSortBy::Case::title:
        return descending ? QStringLiteral("Z to A") : QStringLiteral("A to Z");
    case FieldSortBy::Case::number:
        return descending ? QStringLiteral("Highest first") : QStringLiteral("Lowest first");
    case FieldSortBy::Case::timeInStatus:
    case FieldSortBy::Case::inProgress:
        return descending ? QStringLiteral("Longest first") : QStringLiteral("Shortest first");
    case FieldSortBy::Case::key:
        return descending ? QStringLiteral("Reverse board order") : QStringLiteral("Board order");
    }
    return {};
}

QString sortTooltip(const FieldView &view)
{
    return QStringLiteral("Order issues by ") + view.sort.by.label().toLower() + QStringLiteral(", ")
           + directionLabel(view.sort.by, view.sort.descending).toLower();
}

QString shownTooltip(const FieldView &view)
{
    if (view.shownFields.isEmpty())
        return QStringLiteral("Show fields on cards and rows");
    QStringList labels;
    for (const FieldKey &key : view.shownFields)
        labels.append(key.label());
    return QStringLiteral("Showing ") + labels.join(QStringLiteral(", "));
}

FieldView withShownField(FieldView view, const FieldKey &key, bool on)
{
    // Removing the key first keeps it from being listed twice. Switching on a field that is
    // already shown therefore moves it to the end.
    view.shownFields.removeAll(key);
    if (on)
        view.shownFields.append(key);
    return view;
}

QList<FieldKey> issueAttributes()
{
    QList<FieldKey> out;
    // Depends on the order of the enumeration: this list ends with closed and
    // workedOutAttributes() starts at attention, so a kind placed between those two would be in
    // neither.
    for (auto kind = std::size_t(FieldKey::Case::repository); kind <= std::size_t(FieldKey::Case::closed); ++kind)
        out.append(FieldKey::of(FieldKey::Case(kind)));
    return out;
}

QList<FieldKey> workedOutAttributes()
{
    QList<FieldKey> out;
    for (auto kind = std::size_t(FieldKey::Case::attention); kind < FieldKey::caseCount; ++kind)
        out.append(FieldKey::of(FieldKey::Case(kind)));
    return out;
}

QList<FieldKey> quickFilterKeys()
{
    return {FieldKey::of(FieldKey::Case::assignee), FieldKey::of(FieldKey::Case::repository),
            FieldKey::of(FieldKey::Case::issueType), FieldKey::of(FieldKey::Case::label)};
}

QString filterValueName(const std::optional<QString> &name, const FieldKey &key, const NameOf &assigneeName)
{
    if (!name)
        return QStringLiteral("No value");
    // The callback may be empty, and the name stored in the filter is then shown unchanged.
    if (key.kind == FieldKey::Case::assignee && assigneeName)
        return assigneeName(*name);
    return *name;
}

QString filterSummary(const FieldValueNames &names, const FieldKey &key, int limit, const NameOf &assigneeName,
                      const std::optional<QString> &viewer)
{
    bool me = false;
    QStringList texts;
    const auto add = [&](const std::optional<QString> &name) {
        // The viewer is noted and not added to the texts, so that "Me" can go in front after
        // sorting instead of being sorted among the names.
        if (key.kind == FieldKey::Case::assignee && name && viewer && *name == *viewer)
            me = true;
        else
            texts.append(filterValueName(name, key, assigneeName));
    };
    for (const QString &name : names.names)
        add(name);
    if (names.includesNoValue)
        add(std::nullopt);
    std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) { return naturalCompare(a, b) < 0; });
    if (me)
        texts.prepend(QStringLiteral("Me"));
    // "Me" counts towards the limit. With a limit of 2, the viewer, Ann, Bob and Cy give "Me, Ann
    // and 2 more".
    if (texts.size() <= limit)
        return texts.join(QStringLiteral(", "));
    return texts.mid(0, limit).join(QStringLiteral(", ")) + QStringLiteral(" and ") + QString::number(texts.size() - limit)
           + QStringLiteral(" more");
}

FieldValueNames selectedValues(const FieldView &view, const FieldKey &key)
{
    // Takes the first filter on the key, the same one withFilterValue() edits, so a chip shows
    // what a click on it changes.
    for (const FieldFilter &filter : view.filters) {
        if (filter.key == key)
            return filter.values;
    }
    return {};
}

QString quickFilterLabel(const FieldView &view, const FieldKey &key, const NameOf &assigneeName,
                         const std::optional<QString> &viewer)
{
    const FieldValueNames selected = selectedValues(view, key);
    if (selected.isEmpty())
        return key.label();
    // The label stays short with two names, while quickFilterHelp() has room for ten.
    return key.label() + QStringLiteral(": ") + filterSummary(selected, key, 2, assigneeName, viewer);
}

QString quickFilterHelp(const FieldView &view, const FieldKey &key, const NameOf &assigneeName,
                        const std::optional<QString> &viewer)
{
    const FieldValueNames selected = selectedValues(view, key);
    if (selected.isEmpty())
        return QStringLiteral("Only issues with some values of ") + key.label();
    return QStringLiteral("Only issues where ") + key.label() + QStringLiteral(" is ")
           + filterSummary(selected, key, 10, assigneeName, viewer);
}

QList<std::pair<FieldValue, int>> quickFilterValues(const FieldView &view, const FieldKey &key, const IssueHistory *history,
                                                    FieldContext &context)
{
    // The key's own filter is lifted while the others stay, so the menu also offers values not
    // chosen now, with the number of issues each would show. Counting under the filter itself
    // would hide most alternatives.
    FieldView unfiltered = withoutFilterOn(view, key);
    QHash<FieldValue, int> counts;
    // Counts do not depend on the order: the issues are selected, not sorted.
    for (const IssueRecord &issue : fieldviewmodels::selectedIssues(unfiltered, history, context)) {
        QList<FieldValue> values = fieldvalues::fieldValues(issue, context, key);
        std::sort(values.begin(), values.end());
        // Dropping repeats works on neighbours only, hence the sort before it. Each issue then
        // adds one to each of its values, so the counts together can exceed the number of issues.
        values.erase(std::unique(values.begin(), values.end()), values.end());
        for (const FieldValue &value : values)
            ++counts[value];
    }
    QList<std::pair<FieldValue, int>> out;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        out.append({it.key(), it.value()});
    orderQuickFilterValues(out, key);
    return out;
}

void orderQuickFilterValues(QList<std::pair<FieldValue, int>> &values, const FieldKey &key)
{
    if (key.kind == FieldKey::Case::assignee) {
        // Ties by value, so that the order does not follow the hash.
        std::sort(values.begin(), values.end(), [](const auto &a, const auto &b) {
            // Assignees with the most issues come first; the other keys follow the order of their
            // values.
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
    } else {
        std::sort(values.begin(), values.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    }
}

FieldView withFilterValue(FieldView view, const FieldKey &key, const std::optional<QString> &name, bool on)
{
    // Only the key's first filter is edited, in its place: merging a second filter on the same
    // key into it would drop that filter's values.
    const auto first = std::find_if(view.filters.begin(), view.filters.end(),
                                    [&key](const FieldFilter &filter) { return filter.key == key; });
    if (first == view.filters.end()) {
        if (on) {
            // The new filter gets an id of its own, by which withoutFilter() can remove it later.
            FieldFilter added{QUuid::createUuid(), key, {}};
            added.values.insert(name);
            view.filters.append(added);
        }
        return view;
    }
    // Three cases: adding a value, taking out a name, and taking out the choice of "no value",
    // which is kept as a flag beside the set of names.
    if (on)
        first->values.insert(name);
    else if (name)
        first->values.names.remove(*name);
    else
        first->values.includesNoValue = false;
    // A filter whose last value was taken out is removed entirely. The iterator is not used after
    // the erase.
    if (first->values.isEmpty())
        view.filters.erase(first);
    return view;
}

FieldView withoutFilterOn(FieldView view, const FieldKey &key)
{
    // Drops all filters on the key, not just the first, so that none of them narrows the counts in
    // quickFilterValues().
    view.filters.removeIf([&key](const FieldFilter &filter) { return filter.key == key; });
    return view;
}

FieldView withoutFilter(FieldView view, const QUuid &id)
{
    view.filters.removeIf([&id](const FieldFilter &filter) { return filter.id == id; });
    return view;
}

QList<FieldFilter> otherFilters(const FieldView &view)
{
    const QList<FieldKey> quick = quickFilterKeys();
    QList<FieldFilter> out;
    for (const FieldFilter &filter : view.filters) {
        // Leaves the filters that no quick chip stands for, so that they can be shown separately
        // and no filter appears twice.
        if (!quick.contains(filter.key))
            out.append(filter);
    }
    return out;
}

QString otherFilterNames(const FieldFilter &filter)
{
    QStringList names(filter.values.names.cbegin(), filter.values.names.cend());
    if (filter.values.includesNoValue)
        names.append(QStringLiteral("No value"));
    // Plain code-point order, unlike the quick chips' summaries.
    std::sort(names.begin(), names.end());
    return names.join(QStringLiteral(", "));
}

double inspectorWidth(double width)
{
    // Leaves 80 beside the inspector but never goes below 480, and is capped at 700 or 70% of the
    // width, whichever is larger. A width of 600 gives 520, 900 gives 700, 1200 gives 840, and 500
    // gives the floor of 480.
    return std::min(std::max(width - 80, 480.0), std::max(0.7 * width, 700.0));
}

QList<FieldKey> columnChoices(const FieldView &view, const Board *board)
{
    QList<FieldKey> out;
    for (const FieldKey &key : offeredKeys(view, board)) {
        // A field already used as a dimension is left out, since the groups show its value.
        if (!view.dimensions.contains(key))
            out.append(key);
    }
    return out;
}

QList<IssueRecord> cellIssues(const QList<IssueRecord> &issues, const FieldView &view, FieldContext &context,
                              const FieldValue &row, const FieldValue &column)
{
    QList<IssueRecord> out;
    // A cell needs both a row and a column dimension; with fewer, the result is empty and the
    // reads at 0 and 1 below are not reached.
    if (view.dimensions.size() < 2)
        return out;
    for (const IssueRecord &issue : issues) {
        // Membership is tested per dimension, so an issue with two row values and two column
        // values belongs to four cells. The issues keep the order they were given in.
        if (fieldvalues::fieldValues(issue, context, view.dimensions.at(0)).contains(row)
            && fieldvalues::fieldValues(issue, context, view.dimensions.at(1)).contains(column))
            out.append(issue);
    }
    return out;
}

QString cellTitle(const FieldValue &row, const FieldValue &column)
{
    return row.name.value_or(QStringLiteral("No value")) + QStringLiteral(", ") + column.name.value_or(QStringLiteral("No value"));
}

QString listHeader(const std::optional<QString> &title, qsizetype count)
{
    return (title ? *title + QStringLiteral(": ") : QString()) + issueCount(count);
}

} // namespace fieldviewpage
