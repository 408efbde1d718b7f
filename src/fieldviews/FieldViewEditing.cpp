/*
 * Works out what the view editor offers and turns a draft view into the one that is stored.
 * Nothing is kept between calls: the key lists are built anew, candidates() finds the values for
 * one key, and valuesLabel() puts the accepted ones into words. canSave() judges the name through
 * cleaned(), so the check sees the name that would be saved.
 */
#include "fieldviews/FieldViewEditing.h"

#include "boards/BoardModel.h"
#include "fieldviews/FieldViewModels.h"

namespace fieldviewediting {

// With workedOutKeys() this covers each case but `field`, which needs a name and comes from
// boardKeys(). A new case is offered only once it stands in one of the two lists.
QList<FieldKey> issueKeys()
{
    using Case = FieldKey::Case;
    QList<FieldKey> keys;
    for (const Case c : {Case::repository, Case::issueType, Case::assignee, Case::label, Case::milestone, Case::author,
                         Case::linkedPullRequest, Case::parent, Case::subIssues, Case::created, Case::closed})
        keys.append(FieldKey::of(c));
    return keys;
}

QList<FieldKey> workedOutKeys()
{
    using Case = FieldKey::Case;
    return {FieldKey::of(Case::attention), FieldKey::of(Case::ageInStatus), FieldKey::of(Case::plan),
            FieldKey::of(Case::requirement)};
}

QList<FieldKey> boardKeys(std::optional<qint64> boardNumber, const Board *board, const IssueHistory *history)
{
    if (!boardNumber)
        return {};
    static const QStringList usable{QStringLiteral("SINGLE_SELECT"), QStringLiteral("ITERATION"), QStringLiteral("NUMBER"),
                                    QStringLiteral("DATE"), QStringLiteral("TEXT")};
    QStringList names;
    if (board) {
        for (const BoardField &field : board->boardFields) {
            if (usable.contains(field.dataType) && field.name != QLatin1String("Title"))
                names.append(field.name);
        }
    }
    for (const QString &name : fieldviewmodels::boardFieldNames(history, *boardNumber)) {
        // Checked against the growing list, so a history "status" is left out after the board's
        // "Status". With no board the history alone gives the names.
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    QList<FieldKey> keys;
    for (const QString &name : std::as_const(names))
        keys.append(FieldKey::boardField(name));
    return keys;
}

FieldView cleaned(const FieldView &draft)
{
    FieldView view = draft;
    qsizetype start = 0, end = view.name.size();
    // QString::trimmed() would take line breaks too. A name of blanks alone ends up empty, which
    // canSave() refuses.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(view.name.at(start)))
        ++start;
    while (end > start && blank(view.name.at(end - 1)))
        --end;
    view.name = view.name.mid(start, end - start);
    view.filters.removeIf([](const FieldFilter &filter) { return filter.values.isEmpty(); });
    return view;
}

bool canSave(const FieldView &draft)
{
    return !cleaned(draft).name.isEmpty() && !draft.dimensions.isEmpty();
}

QList<FieldValue> candidates(const FieldView &draft, const FieldKey &key, const IssueHistory *history,
                             FieldContext &context)
{
    FieldView probe = draft;
    // Board and state stay; with its filters left in, a draft would hide the values they now
    // exclude, and these could not be ticked.
    probe.filters.clear();
    return fieldviewmodels::orderedFieldValues(key, fieldviewmodels::viewIssues(probe, history, context), context);
}

QString valuesLabel(const QList<FieldValue> &candidates, const FieldValueNames &accepted)
{
    if (accepted.isEmpty())
        return QStringLiteral("Anything");
    QStringList chosen;
    // Walks the candidates because a QSet has no fixed order to show.
    for (const FieldValue &value : candidates) {
        if (accepted.contains(value.name))
            chosen.append(value.name.value_or(QStringLiteral("No value")));
    }
    return chosen.isEmpty() ? QStringLiteral("Anything") : chosen.join(QStringLiteral(", "));
}

} // namespace fieldviewediting
