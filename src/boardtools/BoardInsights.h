#pragma once

#include "boards/BoardModel.h"
#include "metrics/MetricStats.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

struct IssueHistory;

// Time in each status of a board: how long issues stayed in each status (spells that ended since
// the window's start), and how many of the view's items are in it now.
namespace boardinsights {

struct Row
{
    QString status;
    //! The option's colour name; none for a status that is no option.
    std::optional<QString> color;
    qint64 now = 0;
    DurationStat time;

    friend bool operator==(const Row &, const Row &) = default;
};

//! The rows: the Status field's options in board order, then every other status met, by text.
//! A spell counts when it ended at or after `windowStart` (it is not cut there); a spell still
//! running, or one that ends before it began (a move after the close), does not.
QList<Row> rows(const Board &board, const QList<BoardItem> &items, const IssueHistory *history, const QDateTime &windowStart);

} // namespace boardinsights
