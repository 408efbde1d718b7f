#pragma once

#include "foundation/FlatMap.h"
#include "foundation/Json.h"
#include "foundation/LazyUrl.h"
#include "issues/IssueFieldValue.h"
#include "org/OrgRecords.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

//! One option of a single-select field, or one iteration of an iteration field: both kinds share
//! the record (an option has a colour, an iteration a start and a length).
struct BoardOption
{
    QString id;
    QString name;
    //! GitHub's colour name ("GRAY", "PURPLE"); none for iterations.
    std::optional<QString> color;
    //! An iteration's first day at 00:00 UTC; none for options.
    std::optional<QDateTime> start;
    std::optional<QString> description;
    //! An iteration's length in days.
    std::optional<qint64> duration;

    friend bool operator==(const BoardOption &, const BoardOption &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &BoardOption::id),
        json::field("name", &BoardOption::name),
        json::optional("color", &BoardOption::color),
        json::optional("start", &BoardOption::start),
        json::optional("description", &BoardOption::description),
        json::optional("duration", &BoardOption::duration)};
};

//! One field of a board, GitHub's built-in ones (title, assignees, …) included.
struct BoardField
{
    QString id;
    QString name;
    //! GitHub's type name as sent: "TEXT", "NUMBER", "DATE", "SINGLE_SELECT", "ITERATION", "TITLE", …
    QString dataType;
    //! A select field's options in GitHub's order, or an iteration field's iterations by start.
    QList<BoardOption> options;
    std::optional<qint64> iterationDuration;

    friend bool operator==(const BoardField &, const BoardField &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &BoardField::id),
        json::field("name", &BoardField::name),
        json::field("dataType", &BoardField::dataType, json::sharedText),
        json::field("options", &BoardField::options),
        json::optional("iterationDuration", &BoardField::iterationDuration)};
};

//! One saved view of a board. Fields are named, never referred to by id.
struct BoardView
{
    enum class Layout : quint8 { Table, Board, Roadmap };

    struct Sort
    {
        QString field;
        bool descending = false;

        friend bool operator==(const Sort &, const Sort &) = default;

        static constexpr auto fields = std::tuple{json::field("field", &Sort::field),
                                                  json::field("descending", &Sort::descending)};
    };

    QString id;
    qint64 number = 0;
    QString name;
    Layout layout = Layout::Table;
    QString filter;
    QStringList groupBy;
    //! GitHub's vertical grouping: the columns of a board layout.
    QStringList columnBy;
    QList<Sort> sortBy;
    QStringList visibleFields;

    friend bool operator==(const BoardView &, const BoardView &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &BoardView::id),
        json::field("number", &BoardView::number),
        json::field("name", &BoardView::name),
        json::field("layout", &BoardView::layout),
        json::field("filter", &BoardView::filter),
        json::field("groupBy", &BoardView::groupBy),
        json::field("columnBy", &BoardView::columnBy),
        json::field("sortBy", &BoardView::sortBy),
        json::field("visibleFields", &BoardView::visibleFields)};
};

inline constexpr json::EnumName<BoardView::Layout> boardLayoutNames[] = {
    {BoardView::Layout::Table, "Table"}, {BoardView::Layout::Board, "Board"}, {BoardView::Layout::Roadmap, "Roadmap"}};
inline std::span<const json::EnumName<BoardView::Layout>> enumNames(BoardView::Layout) { return boardLayoutNames; }

//! A board's structure: its fields and saved views.
struct Board
{
    QString id;
    qint64 number = 0;
    QString title;
    QUrl url;
    //! In GitHub's order (stored under "fields"; the member's own name is taken by the table).
    QList<BoardField> boardFields;
    //! By view number.
    QList<BoardView> views;

    //! The first field named `name`, letter case ignored (nothing else is folded or trimmed).
    const BoardField *field(QStringView name) const;
    //! The field with this id.
    const BoardField *fieldById(QStringView id) const;

    friend bool operator==(const Board &, const Board &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &Board::id),
        json::field("number", &Board::number),
        json::field("title", &Board::title),
        json::field("url", &Board::url),
        json::field("fields", &Board::boardFields),
        json::field("views", &Board::views)};
};

//! One item of a board: an issue, a pull request, a draft, or one the viewer may not see.
struct BoardItem
{
    enum class Kind : quint8 { Issue, PullRequest, Draft, Redacted };

    //! The board item's own node id (not the issue's).
    QString id;
    Kind kind = Kind::Issue;
    //! The issue's or pull request's node id; none for drafts and redacted items.
    std::optional<QString> contentID;
    QString title;
    std::optional<qint64> number;
    //! Kept as text until opened: thousands of items load, few are opened.
    std::optional<LazyUrl> url;
    //! "owner/name".
    std::optional<QString> repo;
    //! "OPEN", "CLOSED", or "MERGED" for a pull request.
    std::optional<QString> state;
    QList<Person> assignees;
    QList<IssueLabel> labels;
    std::optional<QString> milestone;
    //! "#12 Parent title".
    std::optional<QString> parent;
    //! Percent of sub-issues completed; only when there is at least one sub-issue.
    std::optional<double> subIssuesProgress;
    qint64 linkedPullRequests = 0;
    std::optional<QDateTime> updatedAt;
    //! The values of the board's own fields by field name as GitHub gives it: a handful per item,
    //! on thousands of items, so one block each rather than a node per value.
    FlatMap<IssueFieldValue> values;

    //! The value for a field name, letter case ignored: GitHub's built-in fields (title, assignees,
    //! labels, repository, milestone, parent issue, sub-issues progress, linked pull requests) from
    //! the item itself, every other name from `values`.
    std::optional<IssueFieldValue> value(const QString &name) const;

    friend bool operator==(const BoardItem &, const BoardItem &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &BoardItem::id),
        json::field("kind", &BoardItem::kind),
        json::optional("contentID", &BoardItem::contentID),
        json::field("title", &BoardItem::title),
        json::optional("number", &BoardItem::number),
        json::optional("url", &BoardItem::url),
        json::optional("repo", &BoardItem::repo, json::sharedText),
        json::optional("state", &BoardItem::state, json::sharedText),
        json::field("assignees", &BoardItem::assignees),
        json::field("labels", &BoardItem::labels, json::each(json::sharedRecord)),
        json::optional("milestone", &BoardItem::milestone, json::sharedText),
        json::optional("parent", &BoardItem::parent),
        json::optional("subIssuesProgress", &BoardItem::subIssuesProgress),
        json::field("linkedPullRequests", &BoardItem::linkedPullRequests),
        json::optional("updatedAt", &BoardItem::updatedAt),
        json::field("values", &BoardItem::values)};
};

inline constexpr json::EnumName<BoardItem::Kind> boardItemKindNames[] = {
    {BoardItem::Kind::Issue, "ISSUE"},
    {BoardItem::Kind::PullRequest, "PULL_REQUEST"},
    {BoardItem::Kind::Draft, "DRAFT_ISSUE"},
    {BoardItem::Kind::Redacted, "REDACTED"}};
inline std::span<const json::EnumName<BoardItem::Kind>> enumNames(BoardItem::Kind) { return boardItemKindNames; }

//! The most items one view query gathers.
inline constexpr qint64 boardItemLimit = 5000;

//! Why a list of items is not the whole of what the query matches.
enum class BoardItemsGap : quint8 {
    //! The board (or its owner) was gone from a later page: the pages before it are kept.
    BoardGone,
    //! The query matches more items than one list holds (BoardQueries' itemLimit).
    Capped,
};

inline constexpr json::EnumName<BoardItemsGap> boardItemsGapNames[] = {
    {BoardItemsGap::BoardGone, "boardGone"}, {BoardItemsGap::Capped, "capped"}};
inline std::span<const json::EnumName<BoardItemsGap>> enumNames(BoardItemsGap) { return boardItemsGapNames; }

//! The items of one view query as fetched.
struct BoardItems
{
    QDateTime fetchedAt;
    QList<BoardItem> items;
    //! Set when the list is known to be partial; what a page says above it (partialText()).
    std::optional<BoardItemsGap> gap;

    //! "Showing the first 5,000 items: the view matches more." and the like; empty when whole.
    QString partialText() const;

    static constexpr auto fields = std::tuple{json::field("fetchedAt", &BoardItems::fetchedAt),
                                              json::field("items", &BoardItems::items),
                                              json::optional("gap", &BoardItems::gap)};
};

//! One board as cached: its structure and the items of each view query fetched, by query text.
struct BoardCache
{
    Board board;
    QDateTime fetchedAt;
    QMap<QString, BoardItems> items;

    BoardCache() = default;
    BoardCache(Board board, QDateTime fetchedAt)
        : board(std::move(board))
        , fetchedAt(std::move(fetchedAt))
    {
    }

    static constexpr auto fields = std::tuple{json::field("board", &BoardCache::board),
                                              json::field("fetchedAt", &BoardCache::fetchedAt),
                                              json::field("items", &BoardCache::items)};
};
