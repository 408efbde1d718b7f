#pragma once

#include <QList>
#include <QString>

#include <optional>

//! What the field views, the inbox, the board checks and the issue sheet show beside an issue: its status on a
//! board, how long it has stood there, how long it was in progress in all, and what looks wrong.
struct IssueSignals
{
    //! In the order they are raised and listed.
    enum class Flag : quint8
    {
        quiet,
        mergedNotDone,
        reviewWithoutPR,
        doneButOpen,
        closedNotDone
    };

    //! As written on the board; none when no status is known.
    std::optional<QString> status;
    //! Seconds since the issue entered its status, to its close or to now; none without a start.
    std::optional<double> timeInStatus;
    //! Seconds spent in in-progress statuses in all; none when it never was in progress.
    std::optional<double> inProgress;
    QList<Flag> flags;

    friend bool operator==(const IssueSignals &, const IssueSignals &) = default;
};

namespace issuesignals {

//! "Quiet in progress", "PR merged, not done", …: the flag's stored text and its label.
QString rawText(IssueSignals::Flag flag);

} // namespace issuesignals
