/*
 * Decides which issues fit a set of filters and how many issues each menu choice would give, and
 * keeps the filters between uses. Picks within one key are alternatives, while the keys and the
 * search words must all fit. IssueFilters::matches() and options() test records directly;
 * filterIssues() gets the shown issues and all menu counts in one pass over an IssueFilterIndex,
 * which holds folded text and numbered values prepared beforehand. Both ways end in
 * optionsFromCounts(), and their rules for fitting and counting have to stay in step.
 * StoredIssueFilters turns the picked sets into text and back.
 */
#include "issues/IssueFilters.h"

#include "foundation/NaturalOrder.h"

#include <QChar>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// These suffixes follow m_key in the names under which a window's filters are stored, so a renamed
// suffix no longer finds what was stored before.
const QString stateSuffix = QStringLiteral(".state");
const QString assigneesSuffix = QStringLiteral(".assignees");
const QString repositoriesSuffix = QStringLiteral(".repositories");
const QString labelsSuffix = QStringLiteral(".labels");
// Both the title of the leading option and the text by which filterMenuSummary() recognises the
// entry to put first.
const QString meTitle = QStringLiteral("Me");
// Stands for an empty value in a stored list. Without it, a set holding just the empty string
// would be stored as an empty text, which parseList() reads as no picks at all.
constexpr QChar emptyValueMark(0x0001);

bool containsFolded(const QString &text, const QString &word)
{
    return text.contains(word, Qt::CaseInsensitive);
}

// The test for no assignees comes before the one for anyoneAssigned, because that pick must not
// let an unassigned issue through. With unassigned and ann picked, an issue without assignees and
// one assigned to ann and bob both fit, one assigned to bob alone does not.
bool assigneesFit(const QSet<QString> &picked, const IssueRecord &record)
{
    if (picked.isEmpty())
        return true;
    if (record.assignees.isEmpty())
        return picked.contains(IssueFilters::unassigned);
    if (picked.contains(IssueFilters::anyoneAssigned))
        return true;
    return std::any_of(record.assignees.cbegin(), record.assignees.cend(),
                       [&picked](const QString &login) { return picked.contains(login); });
}

bool repositoryFits(const QSet<QString> &picked, const IssueRecord &record)
{
    return picked.isEmpty() || picked.contains(record.repo);
}

// One picked label on the issue is enough. An issue without labels fits only while no label is
// picked.
bool labelsFit(const QSet<QString> &picked, const IssueRecord &record)
{
    if (picked.isEmpty())
        return true;
    return std::any_of(record.labels.cbegin(), record.labels.cend(),
                       [&picked](const QString &label) { return picked.contains(label); });
}

using CountTable = QHash<QString, int>;

// Counts issues, not mentions: assignees ann, bob, ann add one to anyoneAssigned, one to ann and
// one to bob. An issue without assignees adds to unassigned alone.
void countAssignees(CountTable &table, const IssueRecord &record)
{
    if (record.assignees.isEmpty()) {
        ++table[IssueFilters::unassigned];
        return;
    }
    ++table[IssueFilters::anyoneAssigned];
    for (qsizetype i = 0; i < record.assignees.size(); ++i) {
        const QString &login = record.assignees.at(i);
        // Assignee lists are short: a linear look back folds repeats without a set.
        if (std::find(record.assignees.cbegin(), record.assignees.cbegin() + i, login) == record.assignees.cbegin() + i)
            ++table[login];
    }
}

void countLabels(CountTable &table, const IssueRecord &record)
{
    for (qsizetype i = 0; i < record.labels.size(); ++i) {
        const QString &label = record.labels.at(i);
        // Looks back over the earlier labels, so a repeated label counts once for the issue: bug,
        // ui, bug adds one to bug and one to ui.
        if (std::find(record.labels.cbegin(), record.labels.cbegin() + i, label) == record.labels.cbegin() + i)
            ++table[label];
    }
}

void count(IssueFilters::Key key, CountTable &table, const IssueRecord &record)
{
    switch (key) {
    case IssueFilters::Key::Assignee: countAssignees(table, record); break;
    case IssueFilters::Key::Repository: ++table[record.repo]; break;
    case IssueFilters::Key::Label: countLabels(table, record); break;
    }
}

// Turns the counts of one key into its menu. Serves both IssueFilters::options() and
// filterIssues(), so their menus agree in titles, order and leading entries.
FilterOptions optionsFromCounts(IssueFilters::Key key, const CountTable &table, const IssueFilters::Names &names,
                                const std::optional<QString> &me)
{
    const bool isAssignee = key == IssueFilters::Key::Assignee;
    FilterOptions result;
    result.others.reserve(table.size());
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // These values get a place among the leading options below and would otherwise be listed
        // twice. When me is empty, the comparison with it is false for every login and nobody is
        // left out on its account.
        if (isAssignee
            && (it.key() == IssueFilters::unassigned || it.key() == IssueFilters::anyoneAssigned || it.key() == me))
            continue;
        result.others.append(FilterOption{it.key(), IssueFilters::optionTitle(it.key(), key, names), it.value()});
    }
    // The table is a hash and gives its values in no useful order. People are sorted by count
    // first, repositories and labels by title alone.
    std::sort(result.others.begin(), result.others.end(),
              [isAssignee](const FilterOption &a, const FilterOption &b) { return a.sortsBefore(b, isAssignee); });
    if (isAssignee) {
        // The leading entries are made even when nothing was counted for them and then show 0, so
        // the assignee menu keeps its first rows whatever the other filters do.
        if (me)
            result.leading.append(FilterOption{*me, meTitle, table.value(*me, 0)});
        result.leading.append(FilterOption{IssueFilters::anyoneAssigned, QStringLiteral("Anyone Assigned"),
                                           table.value(IssueFilters::anyoneAssigned, 0)});
        result.leading.append(FilterOption{IssueFilters::unassigned, QStringLiteral("Unassigned"),
                                           table.value(IssueFilters::unassigned, 0)});
    }
    return result;
}

} // namespace

// By count, the larger comes first: 12 issues sort before 3. Equal counts, and all options when
// byCount is false, fall back to the natural order of titles.
bool FilterOption::sortsBefore(const FilterOption &other, bool byCount) const
{
    if (byCount && count != other.count)
        return count > other.count;
    return naturalCompare(title, other.title) < 0;
}

// The same words label the bar's state buttons and are stored by StoredIssueFilters. A reworded
// state no longer matches a text stored earlier, and filters() then falls back to Open.
QString rawValue(IssueFilters::State state)
{
    switch (state) {
    case IssueFilters::State::Open: return QStringLiteral("Open");
    case IssueFilters::State::Closed: return QStringLiteral("Closed");
    case IssueFilters::State::All: return QStringLiteral("All");
    }
    return {};
}

// The match is exact, letter case included: "Closed" is read, "closed" gives nothing. A state
// absent from allStates could be written but not read back.
std::optional<IssueFilters::State> issueStateFromRawValue(QStringView raw)
{
    for (IssueFilters::State state : IssueFilters::allStates)
        if (raw == rawValue(state))
            return state;
    return std::nullopt;
}

QString rawValue(IssueFilters::Key key)
{
    switch (key) {
    case IssueFilters::Key::Assignee: return QStringLiteral("Assignee");
    case IssueFilters::Key::Repository: return QStringLiteral("Repository");
    case IssueFilters::Key::Label: return QStringLiteral("Label");
    }
    return {};
}

// The state is left out on purpose of the test: showing closed issues alone does not bring up
// Clear All, which keeps the state anyway.
bool IssueFilters::isFiltering() const
{
    return !search.isEmpty() || !assignees.isEmpty() || !repositories.isEmpty() || !labels.isEmpty();
}

// matches(), options() and filterIssues() do not look at the state, so a caller that wants it
// applied has to narrow the records with this first.
bool IssueFilters::includes(State state, const IssueRecord &record)
{
    switch (state) {
    case State::Open: return record.isOpen();
    case State::Closed: return !record.isOpen();
    case State::All: return true;
    }
    return true;
}

// An empty ignoring differs from each key, so all three picks are tested. The search is split into
// words again at each call; options() and filterIssues() split it once for a whole pool.
bool IssueFilters::matches(const IssueRecord &record, std::optional<Key> ignoring, const Names &names) const
{
    if (ignoring != Key::Assignee && !assigneesFit(assignees, record))
        return false;
    if (ignoring != Key::Repository && !repositoryFits(repositories, record))
        return false;
    if (ignoring != Key::Label && !labelsFit(labels, record))
        return false;
    return IssueSearch(search).matches(record, names);
}

const QSet<QString> &IssueFilters::values(Key key) const
{
    switch (key) {
    case Key::Assignee: return assignees;
    case Key::Repository: return repositories;
    case Key::Label: return labels;
    }
    return labels;
}

void IssueFilters::setValues(Key key, QSet<QString> values)
{
    switch (key) {
    case Key::Assignee: assignees = std::move(values); break;
    case Key::Repository: repositories = std::move(values); break;
    case Key::Label: labels = std::move(values); break;
    }
}

// Leaves out the filter of the key being counted, so the menu tells what its other choices would
// give. With one repository picked, the Repository menu still counts the others, while the Label
// menu counts only issues of that repository. The pool's pointers are dereferenced and must not be
// null.
FilterOptions IssueFilters::options(Key key, const QList<const IssueRecord *> &pool, const Names &names,
                                    const std::optional<QString> &me) const
{
    CountTable table;
    const IssueSearch words(search);
    for (const IssueRecord *record : pool) {
        if (key != Key::Assignee && !assigneesFit(assignees, *record))
            continue;
        if (key != Key::Repository && !repositoryFits(repositories, *record))
            continue;
        if (key != Key::Label && !labelsFit(labels, *record))
            continue;
        if (!words.matches(*record, names))
            continue;
        count(key, table, *record);
    }
    return optionsFromCounts(key, table, names, me);
}

QString IssueFilters::optionTitle(const QString &value, Key key, const Names &names)
{
    switch (key) {
    case Key::Assignee: return names ? names(value) : value;
    case Key::Repository: {
        // "group/site" is shown as "site", so repositories of the same name in different groups
        // share a title and differ by value. A value made of slashes alone leaves no parts and is
        // shown as it is.
        const QStringList parts = value.split(u'/', Qt::SkipEmptyParts);
        return parts.isEmpty() ? value : parts.last();
    }
    case Key::Label: return value;
    }
    return value;
}

IssueSearch::IssueSearch(const QString &search)
{
    qsizetype start = -1;
    // Runs one step past the end and treats that position as a space, which closes a last word.
    // For "ab c", "ab" is added at 2 and "c" at 4, the size of the text.
    for (qsizetype i = 0; i <= search.size(); ++i) {
        const bool space = i == search.size() || search.at(i).isSpace();
        if (space && start >= 0) {
            m_words.append(search.mid(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
}

// Each word must be found somewhere, but different words may be found in different fields: "bug
// ann" fits an issue titled "Bug" and assigned to ann. A bare "12" is found anywhere in the
// number, so it fits 312 too, which "#12" does not do by number.
bool IssueSearch::matches(const IssueRecord &record, const IssueFilters::Names &names) const
{
    if (m_words.isEmpty())
        return true;
    const QString number = QString::number(record.number);
    for (const QString &word : m_words) {
        if (containsFolded(record.title, word) || containsFolded(record.repo, word) || number.contains(word))
            continue;
        // "#" and the number: the mark stands only at the front, so the rest of the word must begin
        // the number.
        if (word.startsWith(u'#') && number.startsWith(QStringView(word).mid(1)))
            continue;
        if (record.author && containsFolded(*record.author, word))
            continue;
        const auto inList = [&word](const QStringList &texts) {
            return std::any_of(texts.cbegin(), texts.cend(), [&word](const QString &t) { return containsFolded(t, word); });
        };
        if (inList(record.assignees) || inList(record.labels))
            continue;
        if (names && std::any_of(record.assignees.cbegin(), record.assignees.cend(),
                                 [&](const QString &login) { return containsFolded(names(login), word); }))
            continue;
        return false;
    }
    return true;
}

// Prepares each record for repeated filtering. The entries keep the record pointers, so the
// records must outlive the index, and a changed record or display name needs a new one. Fields are
// joined by line breaks, which a search word cannot contain, so no word matches across two fields.
IssueFilterIndex::IssueFilterIndex(const QList<const IssueRecord *> &records, const IssueFilters::Names &names)
{
    m_entries.reserve(records.size());
    QString text;
    for (const IssueRecord *record : records) {
        Entry entry;
        entry.record = record;
        text.clear();
        text += record->title;
        text += u'\n';
        text += record->repo;
        text += QStringLiteral("\n#");
        text += QString::number(record->number);
        if (record->author) {
            text += u'\n';
            text += *record->author;
        }
        for (const QString &login : record->assignees) {
            text += u'\n';
            text += login;
            if (names) {
                text += u'\n';
                text += names(login);
            }
            const int number = intern(IssueFilters::Key::Assignee, login);
            // Repeats are folded here, which lets filterIssues() add one per number without
            // checking for them again.
            if (!entry.assignees.contains(number))
                entry.assignees.append(number);
        }
        for (const QString &label : record->labels) {
            text += u'\n';
            text += label;
            const int number = intern(IssueFilters::Key::Label, label);
            if (!entry.labels.contains(number))
                entry.labels.append(number);
        }
        entry.haystack = text.toCaseFolded();
        entry.repository = intern(IssueFilters::Key::Repository, record->repo);
        m_entries.append(std::move(entry));
    }
}

// A value's number is its place in m_values for that key: labels bug, ui, bug get 0, 1, 0. The
// flags and counts in filterIssues() are indexed by these numbers, so the values may be added to
// but not reordered.
int IssueFilterIndex::intern(IssueFilters::Key key, const QString &value)
{
    QHash<QString, int> &numbers = m_numbers[size_t(key)];
    const auto it = numbers.constFind(value);
    if (it != numbers.cend())
        return it.value();
    const int number = int(m_values[size_t(key)].size());
    m_values[size_t(key)].append(value);
    numbers.insert(value, number);
    return number;
}

namespace {

//! A picked set as flags by value number, with the two special assignee values apart.
struct Picks
{
    // False when nothing is picked. The key then lets every issue through and the flags are not
    // consulted.
    bool active = false;
    std::vector<char> flags;
    bool unassigned = false;
    bool anyone = false;

    Picks(const QSet<QString> &picked, const QStringList &values)
        : active(!picked.isEmpty())
        , flags(size_t(values.size()), 0)
    {
        if (!active)
            return;
        // A picked value that the index does not know gets no flag and so fits no issue: picking
        // just such a value leaves the list empty, not unfiltered.
        for (qsizetype i = 0; i < values.size(); ++i)
            flags[size_t(i)] = picked.contains(values.at(i)) ? 1 : 0;
        unassigned = picked.contains(IssueFilters::unassigned);
        anyone = picked.contains(IssueFilters::anyoneAssigned);
    }

    // The numbers must come from the index whose values sized the flags; they are used without a
    // range check.
    bool anyOf(const QList<int> &numbers) const
    {
        return std::any_of(numbers.cbegin(), numbers.cend(), [this](int n) { return flags[size_t(n)] != 0; });
    }
};

} // namespace

// The pool holds positions in index.entries(), and the shown issues come out in the pool's order.
// The names given here are used for option titles; names searched by word are those the index was
// built with.
IssueFilterResult filterIssues(const IssueFilters &filters, const IssueFilterIndex &index, const QList<int> &pool,
                               const IssueFilters::Names &names, const std::optional<QString> &me)
{
    using Key = IssueFilters::Key;
    QStringList words = IssueSearch(filters.search).words();
    // The haystacks are case-folded already, so folding the words once makes a plain,
    // case-sensitive search below enough.
    for (QString &word : words)
        word = word.toCaseFolded();
    const Picks assignees(filters.assignees, index.values(Key::Assignee));
    const Picks repositories(filters.repositories, index.values(Key::Repository));
    const Picks labels(filters.labels, index.values(Key::Label));

    std::array<std::vector<int>, 3> counts;
    for (Key key : IssueFilters::allKeys)
        counts[size_t(key)].assign(size_t(index.values(key).size()), 0);
    int unassignedCount = 0;
    int anyoneCount = 0;

    IssueFilterResult result;
    result.shown.reserve(pool.size());
    const QList<IssueFilterIndex::Entry> &entries = index.entries();
    for (int at : pool) {
        const IssueFilterIndex::Entry &entry = entries.at(at);
        // The search applies to the list and to all three menus alike, so an issue that fails it
        // adds to nothing.
        if (!std::all_of(words.cbegin(), words.cend(),
                         [&entry](const QString &word) { return entry.haystack.contains(word); }))
            continue;
        // An issue without assignees depends on the unassigned pick alone; any other fits through
        // the anyone pick or a picked login, as in assigneesFit().
        const bool assignee = !assignees.active
            || (entry.assignees.isEmpty() ? assignees.unassigned : assignees.anyone || assignees.anyOf(entry.assignees));
        const bool repository = !repositories.active || repositories.flags[size_t(entry.repository)] != 0;
        const bool label = !labels.active || labels.anyOf(entry.labels);
        // A key's counts follow every filter but its own.
        if (repository && label) {
            ++(entry.assignees.isEmpty() ? unassignedCount : anyoneCount);
            for (int n : entry.assignees)
                ++counts[size_t(Key::Assignee)][size_t(n)];
        }
        // An issue that passes the assignee and label picks but not the repository pick adds to
        // its repository's count here, to no other menu, and is not shown.
        if (assignee && label)
            ++counts[size_t(Key::Repository)][size_t(entry.repository)];
        if (assignee && repository)
            for (int n : entry.labels)
                ++counts[size_t(Key::Label)][size_t(n)];
        if (assignee && repository && label)
            result.shown.append(entry.record);
    }

    for (Key key : IssueFilters::allKeys) {
        CountTable table;
        const QStringList &values = index.values(key);
        const std::vector<int> &byNumber = counts[size_t(key)];
        // Values with no issues left stay out of the table, as they do in options(), so they
        // disappear from the menu even when they are picked.
        for (size_t n = 0; n < byNumber.size(); ++n)
            if (byNumber[n] > 0)
                table.insert(values.at(qsizetype(n)), byNumber[n]);
        if (key == Key::Assignee) {
            if (unassignedCount > 0)
                table.insert(IssueFilters::unassigned, unassignedCount);
            if (anyoneCount > 0)
                table.insert(IssueFilters::anyoneAssigned, anyoneCount);
        }
        result.options[size_t(key)] = optionsFromCounts(key, table, names, me);
    }
    return result;
}

IssueFilterResult filterIssues(const IssueFilters &filters, const QList<const IssueRecord *> &pool,
                               const IssueFilters::Names &names, const std::optional<QString> &me)
{
    // Builds an index for this one call and passes all positions, 0, 1 and 2 for three records.
    // Filtering the same records repeatedly is cheaper with an index that is kept and given to the
    // other overload.
    const IssueFilterIndex index(pool, names);
    QList<int> all(pool.size());
    std::iota(all.begin(), all.end(), 0);
    return filterIssues(filters, index, all, names, me);
}

QString filterMenuSummary(const QList<FilterOption> &leading, const QList<FilterOption> &options,
                          const QSet<QString> &picked, int limit)
{
    // A value listed twice keeps its first title: filled from the end, the first insert is last.
    QHash<QString, QString> titles;
    // The leading list goes last, so its title wins for a value found in both lists.
    for (const QList<FilterOption> *list : {&options, &leading})
        for (auto it = list->crbegin(); it != list->crend(); ++it)
            titles.insert(it->value, it->title);

    QStringList shown;
    shown.reserve(picked.size());
    // A picked value missing from both lists, such as one whose count fell to zero, is named by
    // the value itself.
    for (const QString &value : picked)
        shown.append(titles.value(value, value));
    // A set has no steady order, so the titles are sorted to keep the same picks from reading
    // differently each time.
    std::sort(shown.begin(), shown.end(), [](const QString &a, const QString &b) {
        if ((a == meTitle) != (b == meTitle))
            return a == meTitle;
        return naturalCompare(a, b) < 0;
    });
    // With a limit of 2, the titles Me, ann, bob and cy become "Me, ann and 2 more".
    if (shown.size() > limit) {
        const qsizetype rest = shown.size() - limit;
        return QStringList(shown.mid(0, limit)).join(QStringLiteral(", ")) + QStringLiteral(" and ")
            + QString::number(rest) + QStringLiteral(" more");
    }
    return shown.join(QStringLiteral(", "));
}

StoredIssueFilters::StoredIssueFilters(QString key, std::optional<WindowState> window)
    : m_key(std::move(key))
    , m_window(std::move(window))
{
}

QString StoredIssueFilters::text(const QString &suffix) const
{
    if (m_window)
        return m_window->get<QString>(m_key + suffix);
    // Needs no m_key: m_local belongs to this object alone, and a suffix not stored yet gives an
    // empty text.
    return m_local.value(suffix);
}

void StoredIssueFilters::setText(const QString &suffix, const QString &text)
{
    if (m_window)
        m_window->setValue(m_key + suffix, text);
    else
        m_local.insert(suffix, text);
}

IssueFilters StoredIssueFilters::filters() const
{
    IssueFilters filters;
    filters.state = issueStateFromRawValue(text(stateSuffix)).value_or(IssueFilters::State::Open);
    // The search lives in this object only and is not written to the window, so it is gone with
    // the object while the state and the picks can come back.
    filters.search = m_search;
    filters.assignees = parseList(text(assigneesSuffix));
    filters.repositories = parseList(text(repositoriesSuffix));
    filters.labels = parseList(text(labelsSuffix));
    return filters;
}

void StoredIssueFilters::store(const IssueFilters &filters)
{
    setText(stateSuffix, rawValue(filters.state));
    m_search = filters.search;
    setText(assigneesSuffix, encodeList(filters.assignees));
    setText(repositoriesSuffix, encodeList(filters.repositories));
    setText(labelsSuffix, encodeList(filters.labels));
}

// Tells three outcomes apart: empty when nothing changed, true when the state changed, false when
// only other filters did. The result has to be compared by its value, because an optional holding
// false still tests as set.
std::optional<bool> StoredIssueFilters::adopt(IssueFilters &held, const IssueFilters &next)
{
    if (next == held)
        return std::nullopt;
    // Worked out before held is overwritten, after which the two states would be equal.
    const bool stateChanged = next.state != held.state;
    held = next;
    store(next);
    return stateChanged;
}

QSet<QString> StoredIssueFilters::parseList(const QString &text)
{
    QSet<QString> values;
    // Splitting an empty text would give one empty piece and so a set holding the empty string,
    // where no picks are meant.
    if (text.isEmpty())
        return values;
    const QString mark(emptyValueMark);
    for (const QString &piece : text.split(u'\n'))
        values.insert(piece == mark ? QString() : piece);
    return values;
}

QStringList StoredIssueFilters::storedValues(const QSet<QString> &values)
{
    QStringList list;
    list.reserve(values.size());
    for (const QString &value : values)
        list.append(value.isEmpty() ? QString(emptyValueMark) : value);
    return list;
}

// Sorting gives equal sets equal texts, whatever order the set yields. The values b, a and the
// empty one become the mark, a and b on three lines, and parseList() turns them back into the same
// set. A line break separates values, so no value may contain one.
QString StoredIssueFilters::encodeList(const QSet<QString> &values)
{
    QStringList list = storedValues(values);
    // Ascending by Unicode scalar values (U+0001 first).
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) { return scalarLess(a, b); });
    return list.join(u'\n');
}
