#pragma once

#include "foundation/Json.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

//! One entry of a searchable picker.
struct SearchableChoice
{
    std::optional<QString> value; //!< handed to the owner when picked; none for a "default" entry
    QString title;                //!< shown in the row and, when selected, on the button
    std::optional<QString> section; //!< heading the entry sits under; none for no heading

    //! Rows, the highlight and scrolling know a choice by this: its value, or a single NUL
    //! character for the choice without one.
    QString id() const;

    friend bool operator==(const SearchableChoice &, const SearchableChoice &) = default;

    static constexpr auto fields = std::tuple{json::optional("value", &SearchableChoice::value),
                                              json::field("title", &SearchableChoice::title),
                                              json::optional("section", &SearchableChoice::section)};
};

//! A run of adjacent choices under one heading (none: no heading).
struct SearchableGroup
{
    std::optional<QString> title;
    QList<SearchableChoice> choices;

    friend bool operator==(const SearchableGroup &, const SearchableGroup &) = default;
};

//! The rules of the searchable picker, free of any view.
namespace searchable {

//! The id a choice with no value has.
QString noValueId();

//! Whether `choice` is the selected one: its value equals `selection`, none matching none.
bool isSelected(const SearchableChoice &choice, const std::optional<QString> &selection);

//! The button's text: the title of the first choice whose value is `selection`, else the
//! selection itself, else "None".
QString buttonLabel(const QList<SearchableChoice> &choices, const std::optional<QString> &selection);

//! `query` without leading and trailing spaces and tabs (line breaks stay).
QString trimmedQuery(QStringView query);

//! The last non-empty piece of `title` split at "/", or the whole title when it has none.
QString lastPathComponent(const QString &title);

//! The choices `query` keeps, best first. An empty (trimmed) query keeps every choice in order.
//! Otherwise a choice matches when its title contains the query, ignoring case but not accents;
//! matches whose last path component starts with the query come first, then the others, each in
//! the order of `choices`, and a later match with the id of an earlier prefix match is dropped.
QList<SearchableChoice> filter(const QList<SearchableChoice> &choices, const QString &query);

//! The groups to show: while `query` (untrimmed) is not empty, one group without a heading;
//! otherwise adjacent choices of the same section form a group.
QList<SearchableGroup> group(const QList<SearchableChoice> &filtered, const QString &query);

} // namespace searchable

//! What the popup list of a searchable picker shows and how it answers the keyboard: the query,
//! the highlighted row and the pick. The owner's choices, selection and loading flag can change at
//! any time without resetting the highlight.
class SearchableListState final
{
public:
    SearchableListState(QList<SearchableChoice> choices, std::optional<QString> selection,
                        bool isLoading);

    const QList<SearchableChoice> &choices() const { return m_choices; }
    const std::optional<QString> &selection() const { return m_selection; }
    bool isLoading() const { return m_loading; }
    const QString &query() const { return m_query; }
    const std::optional<QString> &highlighted() const { return m_highlighted; }

    void setChoices(QList<SearchableChoice> choices);
    void setSelection(std::optional<QString> selection);
    void setLoading(bool loading);

    //! The list has just opened: the selection is highlighted, or else the first choice.
    void open();
    //! A new query highlights the first filtered choice; setting the same text changes nothing.
    //! Returns whether the query changed.
    bool setQuery(const QString &query);
    //! The pointer entered the row of the choice with `id`.
    void hover(const QString &id);
    //! Arrow keys: the highlight moves one row, stopping at either end. Always handled.
    bool moveDown();
    bool moveUp();
    //! Return: the highlighted filtered choice, else the first one; none when nothing is listed.
    std::optional<SearchableChoice> pickForReturn() const;

    QList<SearchableChoice> filtered() const;
    QList<SearchableGroup> groups() const;
    bool showsClearButton() const { return !m_query.isEmpty(); }
    bool showsNoMatches() const;
    bool showsLoading() const { return m_loading; }

private:
    bool move(int step);

    QList<SearchableChoice> m_choices;
    std::optional<QString> m_selection;
    bool m_loading = false;
    QString m_query;
    std::optional<QString> m_highlighted;
};

//! The rows of the popup list: headings, choices and a closing "No matches" or "Loading" row,
//! over a SearchableListState. Structural changes reset the model; a moved highlight changes data.
class SearchableListModel final : public QAbstractListModel
{
    Q_OBJECT
public:
    enum class RowKind { Heading, Choice, NoMatches, Loading };
    enum Role {
        KindRole = Qt::UserRole + 1, //!< RowKind as an int
        IdRole,                      //!< a choice's id
        SelectedRole,                //!< a choice that is the selection
        HighlightedRole,             //!< a choice whose id is highlighted
    };

    explicit SearchableListModel(SearchableListState state, QObject *parent = nullptr);

    const SearchableListState &state() const { return m_state; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    RowKind kind(int row) const;
    //! The choice shown in `row`, none for headings and the closing rows.
    std::optional<SearchableChoice> choiceAt(int row) const;
    //! The first row that shows the highlighted choice, or -1.
    int highlightedRow() const;

    void setChoices(QList<SearchableChoice> choices);
    void setSelection(std::optional<QString> selection);
    void setLoading(bool loading);
    void open();
    void setQuery(const QString &query);
    void hover(const QString &id);
    bool moveDown();
    bool moveUp();

Q_SIGNALS:
    //! The highlight moved to a present id (after the model has been updated).
    void highlightMoved();

private:
    struct Row
    {
        RowKind kind;
        QString text;
        std::optional<SearchableChoice> choice;
    };

    void rebuild();
    void highlightChanged(const std::optional<QString> &before);

    SearchableListState m_state;
    QList<Row> m_rows;
};
