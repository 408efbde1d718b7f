// GitHub's answers to the board reads: a board's structure and a page of a view's items, each as
// the board queries convert them. What they give, the board cache must write and read back as it
// was, and the board page must arrange.
#include "FuzzCheck.h"

#include "BoardChecks.h"

#include "boards/BoardQueries.h"
#include "github/APIError.h"
#include "github/GraphQLReply.h"

#include <QTimeZone>

#include <array>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QDateTime fetchedAt(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc());
    BoardCache cache(Board{}, fetchedAt);
    BoardItems items;
    items.fetchedAt = fetchedAt;
    // Both reads name their owner's field, which GitHub nulls beside an error when it is gone.
    static constexpr std::array nullable{std::string_view("organization")};
    try {
        github::readGraphQLReply(
            fuzz::bytes(data, size),
            [&](const json::Value &answer) {
                try {
                    if (const std::optional<Board> board = boardqueries::readBoard(answer))
                        cache.board = *board;
                } catch (const json::DecodeError &) {
                    // Not a board's structure.
                }
                // The last reading fails the whole answer when it does not fit, as a request's own type does.
                if (const auto page = boardqueries::readItemsPage(answer)) {
                    for (const std::optional<BoardItem> &item : page->nodes) {
                        if (item)
                            items.items.append(*item);
                    }
                }
            },
            false, nullable);
    } catch (const APIError &) {
        // Not an answer GitHub could have given: the read fails with it.
    }
    fuzz::check(std::is_sorted(cache.board.views.begin(), cache.board.views.end(),
                               [](const BoardView &a, const BoardView &b) { return a.number < b.number; }),
                "a board's views not in number order");
    cache.items.insert(QString(), items);
    fuzz::checkRoundTrip(cache);
    fuzz::checkArrangement(cache.board, items);
    return 0;
}
