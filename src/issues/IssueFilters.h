#pragma once

#include "issues/IssueRecords.h"
#include "platform/WindowState.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// What narrows an issue list: its state, a typed search, and the picked assignees, repositories and
// labels, with the choices (and their counts) a list's filter menus offer. Pure values; the list
// that owns them keeps them per window (StoredIssueFilters).

//! One choice of a filter menu.
struct FilterOption
{
    //! What ticking the option puts into the picked set.
    QString value;
    QString title;
    //! How many issues carry the value.
    int count = 0;

    //! Whether this option is listed before `other`: with `byCount`, the higher count first; then
    //! by title as a file browser orders names (case folded, runs of digits by their value).
    bool sortsBefore(const FilterOption &other, bool byCount) const;

    friend bool operator==(const FilterOption &, const FilterOption &) = default;
};

//! The options of one filter menu: the fixed ones listed first (the assignee menu's "Me", "Anyone
//! Assigned" and "Unassigned") and the rest.
struct FilterOptions
{
    QList<FilterOption> leading;
    QList<FilterOption> others;

    friend bool operator==(const FilterOptions &, const FilterOptions &) = default;
};

struct IssueFilters
{
    enum class State : quint8 { Open, Closed, All };
    //! Each key is tied to one of the picked sets.
    enum class Key : quint8 { Assignee, Repository, Label };
    static constexpr std::array allKeys{Key::Assignee, Key::Repository, Key::Label};
    static constexpr std::array allStates{State::Open, State::Closed, State::All};

    //! The text shown for a person: a display name, or the login itself.
    using Names = std::function<QString(const QString &login)>;

    State state = State::Open;
    //! As typed.
    QString search;
    //! Logins, plus the empty text for "no assignee" and "*" for "someone".
    QSet<QString> assignees;
    //! "owner/name", as a record's repo holds it.
    QSet<QString> repositories;
    QSet<QString> labels;

    //! The picked value that stands for issues without assignees.
    static inline const QString unassigned{};
    //! The picked value that stands for issues with at least one assignee.
    static inline const QString anyoneAssigned = QStringLiteral("*");

    //! A search (even of spaces only) or any picked value; the state does not count.
    bool isFiltering() const;
    //! Whether the record belongs to `state`: open ones have no closing date.
    static bool includes(State state, const IssueRecord &record);
    //! Whether the record passes the picked sets and the search, skipping the filter of `ignoring`.
    //! The state is not tested.
    bool matches(const IssueRecord &record, std::optional<Key> ignoring, const Names &names) const;

    const QSet<QString> &values(Key key) const;
    void setValues(Key key, QSet<QString> values);

    //! The options of `key`'s menu over `pool`, counted over the issues that pass every other
    //! filter and the search. `me` is the signed-in user's login.
    FilterOptions options(Key key, const QList<const IssueRecord *> &pool, const Names &names,
                          const std::optional<QString> &me) const;
    //! The title of a non-leading option.
    static QString optionTitle(const QString &value, Key key, const Names &names);

    friend bool operator==(const IssueFilters &, const IssueFilters &) = default;
};

//! "Open", "Closed", "All".
QString rawValue(IssueFilters::State state);
//! The state a raw value names; none for any other text.
std::optional<IssueFilters::State> issueStateFromRawValue(QStringView raw);
//! "Assignee", "Repository", "Label": also the title of the key's menu.
QString rawValue(IssueFilters::Key key);

//! The search split into words at white space. Made once per search, then tested against each
//! record's texts.
class IssueSearch
{
public:
    explicit IssueSearch(const QString &search);
    bool isEmpty() const { return m_words.isEmpty(); }
    //! Every word is contained, letter case folded, in the title, the repository, "#" and the
    //! number, the number, an assignee's login or name, the author or a label.
    bool matches(const IssueRecord &record, const IssueFilters::Names &names) const;
    const QStringList &words() const { return m_words; }

private:
    QStringList m_words;
};

//! The options of every key and the records that pass every filter, worked out in one pass over a
//! pool: what one change of a list's filters or issues costs.
struct IssueFilterResult
{
    //! The pool's records that pass the picked sets and the search, in pool order.
    QList<const IssueRecord *> shown;
    //! By Key.
    std::array<FilterOptions, 3> options;

    const FilterOptions &optionsOf(IssueFilters::Key key) const { return options[size_t(key)]; }
};

//! What filtering reads of each record, prepared once per set of records (and names) so that a
//! keystroke or a toggle only scans: the searchable texts case folded into one text, and the
//! assignees, repository and labels as small numbers into a table of values per key.
class IssueFilterIndex
{
public:
    struct Entry
    {
        const IssueRecord *record = nullptr;
        //! Title, repository, "#" and number, author, assignees, their names and labels, case
        //! folded, one per line (a search word holds no line feed, so it never spans two).
        QString haystack;
        int repository = 0;
        //! Distinct.
        QList<int> assignees;
        //! Distinct.
        QList<int> labels;
    };

    IssueFilterIndex() = default;
    //! The records in the order given.
    IssueFilterIndex(const QList<const IssueRecord *> &records, const IssueFilters::Names &names);

    const QList<Entry> &entries() const { return m_entries; }
    //! The value of each number of `key`.
    const QStringList &values(IssueFilters::Key key) const { return m_values[size_t(key)]; }

private:
    int intern(IssueFilters::Key key, const QString &value);

    QList<Entry> m_entries;
    std::array<QStringList, 3> m_values;
    std::array<QHash<QString, int>, 3> m_numbers;
};

//! The entries of `pool` (indexes into the index's entries, in list order) that pass the filters,
//! and the options of every key counted over them.
IssueFilterResult filterIssues(const IssueFilters &filters, const IssueFilterIndex &index, const QList<int> &pool,
                               const IssueFilters::Names &names, const std::optional<QString> &me);
//! The same over records not indexed yet.
IssueFilterResult filterIssues(const IssueFilters &filters, const QList<const IssueRecord *> &pool,
                               const IssueFilters::Names &names, const std::optional<QString> &me);

//! The text a filter menu names its picked values with: their titles ("Me" first, then by title),
//! at most `limit` of them, then " and N more".
QString filterMenuSummary(const QList<FilterOption> &leading, const QList<FilterOption> &options,
                          const QSet<QString> &picked, int limit);

//! One list's filters kept with its window: the state and the three picked sets as window values
//! under "<key>.state", "<key>.assignees", "<key>.repositories" and "<key>.labels"; the search only
//! as long as this value. Without a window the values live here alone.
class StoredIssueFilters
{
public:
    StoredIssueFilters(QString key, std::optional<WindowState> window);

    const QString &key() const { return m_key; }
    IssueFilters filters() const;
    //! Writes every value at once.
    void store(const IssueFilters &filters);
    //! What a list does with its user's edit: none when `next` equals `held`; otherwise `held`
    //! becomes `next`, is stored, and the answer says whether the open/closed state changed (a
    //! list works its pool out again then, and only filters it otherwise).
    std::optional<bool> adopt(IssueFilters &held, const IssueFilters &next);

    //! The set a stored text stands for: pieces between line feeds, U+0001 as the empty value.
    static QSet<QString> parseList(const QString &text);
    //! The set's values with the empty one written as U+0001, in no particular order.
    static QStringList storedValues(const QSet<QString> &values);
    //! The stored text of a set: storedValues sorted and joined by line feeds.
    static QString encodeList(const QSet<QString> &values);

private:
    QString text(const QString &suffix) const;
    void setText(const QString &suffix, const QString &text);

    QString m_key;
    std::optional<WindowState> m_window;
    QHash<QString, QString> m_local;
    QString m_search;
};
