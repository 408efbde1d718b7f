/*
 * Narrows a list of choices by a typed query and offers the result as rows of a Qt item model. The
 * free functions match, order and group without state of their own. SearchableListState adds the
 * query, selection and highlight, and SearchableListModel owns such a state and flattens its
 * groups into rows. Selection and highlight are kept as values rather than row numbers, so they
 * outlast a rebuild of the rows. The model's setters change the state first, then rebuild or
 * signal, so changes must go through them for the rows to stay true.
 */
#include "ui/SearchableChoices.h"

#include <QHash>
#include <QSet>

#include <algorithm>

// Gives a choice without a value an id too, since the highlight and the duplicate check in filter
// compare ids.
QString SearchableChoice::id() const
{
    return value.value_or(searchable::noValueId());
}

namespace searchable {
namespace {

// Composed form, so that an accented letter is one character whichever way it was typed.
QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

// Whether `title` contains `query` ignoring case, where a match may not end inside a letter that
// carries a following combining mark ("cafe" is not in "café" however the accent is encoded).
bool containsIgnoringCase(const QString &title, const QString &query)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = title.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0)
            return false;
        // Composing the text does not make this check needless: some letters and marks have no
        // composed form and remain two characters. A rejected match resumes the search one
        // character on, so the loop ends.
        const qsizetype end = at + query.size();
        if (end >= title.size() || !title.at(end).isMark())
            return true;
        from = at + 1;
    }
}

} // namespace

QString noValueId()
{
    // One NUL character rather than an empty string, so a choice whose value is empty keeps a
    // different id. No real value may be this string.
    return QString(QChar(u'\0'));
}

bool isSelected(const SearchableChoice &choice, const std::optional<QString> &selection)
{
    // Two empty optionals are equal, so a choice without a value counts as selected when there is
    // no selection.
    return choice.value == selection;
}

// The first matching choice gives the label. A selection that is not in the list, perhaps because
// the choices have yet to arrive, shows its raw value.
QString buttonLabel(const QList<SearchableChoice> &choices, const std::optional<QString> &selection)
{
    for (const SearchableChoice &choice : choices) {
        if (isSelected(choice, selection))
            return choice.title;
    }
    return selection.value_or(QStringLiteral("None"));
}

// Strips spaces and tabs only; line breaks and other white space stay, unlike with
// QString::trimmed. The second loop stops at begin, so an all-blank query comes out empty.
QString trimmedQuery(QStringView query)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    qsizetype begin = 0;
    qsizetype end = query.size();
    while (begin < end && blank(query.at(begin)))
        ++begin;
    while (end > begin && blank(query.at(end - 1)))
        --end;
    return query.mid(begin, end - begin).toString();
}

// Empty pieces are skipped, so "src/ui/" gives "ui". A title of slashes alone has no pieces and is
// returned whole.
QString lastPathComponent(const QString &title)
{
    const QStringList pieces = title.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? title : pieces.last();
}

// Choices whose last path component starts with the query come first, then the other matches, each
// part in the given order. For "ma", the list "format", "src/main", "image" becomes "src/main",
// "format", "image".
QList<SearchableChoice> filter(const QList<SearchableChoice> &choices, const QString &query)
{
    const QString trimmed = composed(trimmedQuery(query));
    if (trimmed.isEmpty())
        return choices;
    const QString lowered = trimmed.toLower();

    QList<SearchableChoice> prefixMatches;
    QList<SearchableChoice> otherMatches;
    for (const SearchableChoice &choice : choices) {
        const QString title = composed(choice.title);
        // The whole title is searched, so "src/ma" finds "src/main", though among the other
        // matches, as "main" does not start with it.
        if (!containsIgnoringCase(title, trimmed))
            continue;
        if (lastPathComponent(title).toLower().startsWith(lowered))
            prefixMatches.append(choice);
        else
            otherMatches.append(choice);
    }
    // A choice whose id is already among the prefix matches is not listed again further down.
    // Repeats within either list are kept.
    QSet<QString> prefixIds;
    for (const SearchableChoice &choice : std::as_const(prefixMatches))
        prefixIds.insert(choice.id());
    QList<SearchableChoice> result = prefixMatches;
    for (const SearchableChoice &choice : std::as_const(otherMatches)) {
        if (!prefixIds.contains(choice.id()))
            result.append(choice);
    }
    return result;
}

QList<SearchableGroup> group(const QList<SearchableChoice> &filtered, const QString &query)
{
    // Matches are ordered by strength, which can scatter the sections, so they go into a single
    // group without a heading.
    if (!query.isEmpty())
        return {SearchableGroup{std::nullopt, filtered}};
    QList<SearchableGroup> groups;
    for (const SearchableChoice &choice : filtered) {
        // Only neighbours share a group: sections A, A, B, A make three groups, with A headed
        // twice. Choices of one section must therefore stand together in the list.
        if (groups.isEmpty() || groups.last().title != choice.section)
            groups.append(SearchableGroup{choice.section, {}});
        groups.last().choices.append(choice);
    }
    return groups;
}

} // namespace searchable

SearchableListState::SearchableListState(QList<SearchableChoice> choices, std::optional<QString> selection,
                                         bool isLoading)
    : m_choices(std::move(choices))
    , m_selection(std::move(selection))
    , m_loading(isLoading)
{
}

// Leaves the highlight alone even if its choice is gone; move and pickForReturn both cope with an
// id they cannot find.
void SearchableListState::setChoices(QList<SearchableChoice> choices)
{
    m_choices = std::move(choices);
}

void SearchableListState::setSelection(std::optional<QString> selection)
{
    m_selection = std::move(selection);
}

void SearchableListState::setLoading(bool loading)
{
    m_loading = loading;
}

void SearchableListState::open()
{
    m_query.clear();
    // The selection can serve as the highlight directly, because a choice with a value has that
    // value as its id.
    if (m_selection)
        m_highlighted = m_selection;
    else if (!m_choices.isEmpty())
        m_highlighted = m_choices.first().id();
    else
        m_highlighted.reset();
}

bool SearchableListState::setQuery(const QString &query)
{
    if (query == m_query)
        return false;
    m_query = query;
    // filtered() reads m_query, so the query has to be stored before this call. The highlight then
    // goes to the best match.
    const QList<SearchableChoice> list = filtered();
    if (list.isEmpty())
        m_highlighted.reset();
    else
        m_highlighted = list.first().id();
    return true;
}

void SearchableListState::hover(const QString &id)
{
    m_highlighted = id;
}

bool SearchableListState::moveDown()
{
    return move(1);
}

bool SearchableListState::moveUp()
{
    return move(-1);
}

bool SearchableListState::move(int step)
{
    const QList<SearchableChoice> list = filtered();
    const qsizetype n = list.size();
    // An empty list still reports the move as handled.
    if (n == 0)
        return true;
    qsizetype i = -1;
    if (m_highlighted) {
        const auto it = std::find_if(list.begin(), list.end(),
                                     [&](const SearchableChoice &c) { return c.id() == *m_highlighted; });
        if (it != list.end())
            i = it - list.begin();
    }
    // Without a highlight in the list, the start lies just outside it: of three choices, down goes
    // from -1 to 0 and up from 3 to 2. The clamp below stops at the ends instead of wrapping
    // round.
    if (i < 0)
        i = step > 0 ? -1 : n;
    m_highlighted = list.at(std::clamp<qsizetype>(i + step, 0, n - 1)).id();
    return true;
}

// A highlight that the list no longer holds gives way to the first match. An empty result means
// there is nothing to pick, which is not the same as picking a choice without a value.
std::optional<SearchableChoice> SearchableListState::pickForReturn() const
{
    const QList<SearchableChoice> list = filtered();
    if (list.isEmpty())
        return std::nullopt;
    if (m_highlighted) {
        for (const SearchableChoice &choice : list) {
            if (choice.id() == *m_highlighted)
                return choice;
        }
    }
    return list.first();
}

// Worked out afresh on each call, so there is no cached list to keep in step, but callers that
// need it more than once should hold on to the result.
QList<SearchableChoice> SearchableListState::filtered() const
{
    return searchable::filter(m_choices, m_query);
}

QList<SearchableGroup> SearchableListState::groups() const
{
    return searchable::group(filtered(), m_query);
}

bool SearchableListState::showsNoMatches() const
{
    return !m_loading && filtered().isEmpty();
}

// ---------------------------------------------------------------------------------------------

SearchableListModel::SearchableListModel(SearchableListState state, QObject *parent)
    : QAbstractListModel(parent)
    , m_state(std::move(state))
{
    rebuild();
}

int SearchableListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SearchableListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return row.text;
    case KindRole:
        return static_cast<int>(row.kind);
    case IdRole:
        return row.choice ? QVariant(row.choice->id()) : QVariant();
    // This and the highlight are read from the state at each call, so a change of either needs
    // only dataChanged, not new rows.
    case SelectedRole:
        return row.choice && searchable::isSelected(*row.choice, m_state.selection());
    case HighlightedRole:
        return row.choice && m_state.highlighted() && *m_state.highlighted() == row.choice->id();
    default:
        return {};
    }
}

Qt::ItemFlags SearchableListModel::flags(const QModelIndex &index) const
{
    // Choices are enabled but not selectable: selection and highlight are the state's, not those
    // of a view's selection model.
    if (kind(index.row()) == RowKind::Choice)
        return Qt::ItemIsEnabled;
    return Qt::NoItemFlags;
}

SearchableListModel::RowKind SearchableListModel::kind(int row) const
{
    // A row out of range passes for a heading, so flags() makes it inert.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).kind : RowKind::Heading;
}

std::optional<SearchableChoice> SearchableListModel::choiceAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).choice : std::nullopt;
}

int SearchableListModel::highlightedRow() const
{
    if (!m_state.highlighted())
        return -1;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).choice && m_rows.at(row).choice->id() == *m_state.highlighted())
            return row;
    }
    return -1;
}

void SearchableListModel::rebuild()
{
    // Rows follow the order of the filtered list that keyboard moves step through, so up and down
    // match what is seen. Headings and notes hold no choice, and moves pass over them.
    beginResetModel();
    m_rows.clear();
    for (const SearchableGroup &g : m_state.groups()) {
        if (g.title)
            m_rows.append(Row{RowKind::Heading, *g.title, std::nullopt});
        for (const SearchableChoice &choice : g.choices)
            m_rows.append(Row{RowKind::Choice, choice.title, choice});
    }
    if (m_state.showsNoMatches())
        m_rows.append(Row{RowKind::NoMatches, tr("No matches"), std::nullopt});
    if (m_state.showsLoading())
        m_rows.append(Row{RowKind::Loading, tr("Loading"), std::nullopt});
    endResetModel();
}

// The caller must read `before` ahead of changing the state. All rows are announced, which covers
// both the one losing the highlight and the one gaining it.
void SearchableListModel::highlightChanged(const std::optional<QString> &before)
{
    if (before == m_state.highlighted())
        return;
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), {HighlightedRole});
    if (m_state.highlighted())
        Q_EMIT highlightMoved();
}

void SearchableListModel::setChoices(QList<SearchableChoice> choices)
{
    m_state.setChoices(std::move(choices));
    rebuild();
}

void SearchableListModel::setSelection(std::optional<QString> selection)
{
    // The selection does not affect which rows there are, so no reset is needed and a view keeps
    // its scroll position.
    m_state.setSelection(std::move(selection));
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1), {SelectedRole});
}

void SearchableListModel::setLoading(bool loading)
{
    if (loading == m_state.isLoading())
        return;
    m_state.setLoading(loading);
    rebuild();
}

void SearchableListModel::open()
{
    const auto before = m_state.highlighted();
    // Read before the state's open() clears the query. Without a query the rows already show the
    // full list and are left as they are.
    const bool hadQuery = !m_state.query().isEmpty();
    m_state.open();
    if (hadQuery)
        rebuild();
    highlightChanged(before);
}

void SearchableListModel::setQuery(const QString &query)
{
    const auto before = m_state.highlighted();
    if (!m_state.setQuery(query))
        return;
    // The rows come first, so that whoever receives highlightMoved finds the new row through
    // highlightedRow().
    rebuild();
    highlightChanged(before);
    // A rebuilt list scrolls back to the top; the highlight is brought into view again even when
    // it names the same choice as before.
    if (before == m_state.highlighted() && m_state.highlighted())
        Q_EMIT highlightMoved();
}

void SearchableListModel::hover(const QString &id)
{
    const auto before = m_state.highlighted();
    m_state.hover(id);
    // Silent while the pointer stays on the same choice.
    highlightChanged(before);
}

bool SearchableListModel::moveDown()
{
    const auto before = m_state.highlighted();
    // At the last choice the highlight stays put and nothing is signalled, yet the move still
    // counts as handled.
    const bool handled = m_state.moveDown();
    highlightChanged(before);
    return handled;
}

bool SearchableListModel::moveUp()
{
    const auto before = m_state.highlighted();
    const bool handled = m_state.moveUp();
    highlightChanged(before);
    return handled;
}
