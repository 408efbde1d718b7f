#pragma once

#include "boards/BoardModel.h"
#include "boards/ProjectItems.h"
#include "flow/IssueMetrics.h"
#include "platform/Theme.h"

#include <QList>
#include <QString>

#include <optional>

// What the issue workflow settings offer: the boards to pick from, the statuses to tick (the chosen
// board's Status options with their colours, else the statuses the issues moved through, and always
// every status that counts now), and the name a typed status is stored as.
namespace workflowrows {

struct StatusRow
{
    QString name;
    //! The board option's colour; none for a status that did not come from the board.
    std::optional<ThemeColor> color;
    //! How many moves into it the window's issues made; none when unseen.
    std::optional<qint64> moves;

    friend bool operator==(const StatusRow &, const StatusRow &) = default;
};

//! The boards the picker offers: those the issues moved on, then the organisation's open boards
//! (their titles win), and the chosen board as "Project <n>" when neither has it; by title,
//! ignoring case.
QList<IssueMetrics::Board> boardChoices(const IssueMetrics *metrics, const QList<OrgProject> *boards,
                                        std::optional<qint64> chosen);

//! A board option's colour name as a dot's colour: the seven named colours, gray for any other.
ThemeColor optionColor(const std::optional<QString> &name);

//! The rows: the board's Status options in its order when it has any, else the statuses seen (most
//! moves first); then each in-progress status no row names (ignoring case), in text order.
QList<StatusRow> statusRows(const QList<BoardOption> &options, const QList<IssueMetrics::StatusCount> &seen,
                            const QSet<QString> &inProgress);

//! "12 moves", or none for a status never moved into.
std::optional<QString> movesText(const StatusRow &row);

//! A typed status with spaces and tabs taken off both ends (line breaks stay); none when nothing
//! is left.
std::optional<QString> typedStatus(const QString &text);

} // namespace workflowrows
