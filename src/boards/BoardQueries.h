#pragma once

#include "boards/BoardModel.h"
#include "github/GitHubAPI.h"
#include "github/PersonalAccounts.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

//! Reads of a board: its structure in one request, and the items of one view query page by page.
namespace boardqueries {

//! The structure document of board `number`, the owner selected by its kind.
QString boardDocument(OwnerKind owner, qint64 number);
//! The items document of board `number` (the same for every page).
QString itemsDocument(OwnerKind owner, qint64 number);

//! A calendar day GitHub gives ("2024-03-15") at 00:00 UTC; none for any other text.
std::optional<QDateTime> boardDay(QStringView text);

//! One page of an answer to itemsDocument(), converted as fetchBoardItems() converts it.
struct ItemsPage
{
    //! Each node in GitHub's order: its item, or none for a node that does not read.
    QList<std::optional<BoardItem>> nodes;
    //! The connection's totalCount, else its issueCount.
    std::optional<qint64> total;
    PageInfo pageInfo;
};

//! The "data" of an answer to boardDocument(), as fetchBoard() reads it: none when the owner or
//! the board is gone. Throws json::DecodeError when the board itself does not read.
std::optional<Board> readBoard(const json::Value &data);
//! The "data" of an answer to itemsDocument(), as fetchBoardItems() reads each page: none when the
//! owner or the board is gone. Throws json::DecodeError when the page itself does not read.
std::optional<ItemsPage> readItemsPage(const json::Value &data);

//! Board `number` of `login`, or none when GitHub has no such owner or board. Field and view nodes
//! that do not read are dropped; the board itself must read.
QCoro::Task<std::optional<Board>> fetchBoard(GitHubAPI api, QString login, OwnerKind owner, qint64 number,
                                             RequestContext ctx = {});

//! Items read so far and the total GitHub reports, both at most boardItemLimit.
using ItemsProgress = std::function<void(qint64 read, std::optional<qint64> total)>;

//! The items matching `query` (empty: all) in GitHub's order, 50 a page, at most `limit`.
//! The list says when it is partial: a board or owner gone from a later page, or more matches than
//! the limit. A board gone from the first page gives an empty list that is not partial.
QCoro::Task<BoardItems> fetchBoardItems(GitHubAPI api, QString login, OwnerKind owner, qint64 number, QString query,
                                        ItemsProgress progress = {}, RequestContext ctx = {},
                                        qint64 limit = boardItemLimit);

} // namespace boardqueries
