#pragma once

// The large organisation's biggest board, fetched from the simulated GitHub's large world and
// written by the project store as the application writes it, for the benchmarks that read boards.

#include "boards/BoardModel.h"

#include <QByteArray>
#include <QString>

//! Where the board's cache file is and what it holds.
struct LargeBoardFile
{
    QString path;
    QByteArray bytes;
    qint64 number = 0;
    qsizetype items = 0;
};

//! Fetches every board of the large world's organisation once and keeps the file of the one with
//! the most items; prints its size. Ends the program when there is none.
LargeBoardFile fetchLargestBoard();

//! The organisation of the large world.
inline const QString largeBoardOwner = QStringLiteral("acme");

//! The items of every query the cache holds.
qsizetype itemCount(const BoardCache &cache);
