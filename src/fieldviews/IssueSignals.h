#pragma once

#include "issues/IssueRecords.h"
#include "issues/IssueSignals.h"
#include "issues/IssueWorkflow.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace issuesignals {

inline constexpr std::array allFlags{IssueSignals::Flag::quiet, IssueSignals::Flag::mergedNotDone,
                                     IssueSignals::Flag::reviewWithoutPR, IssueSignals::Flag::doneButOpen,
                                     IssueSignals::Flag::closedNotDone};

//! What the flag means: "In progress, with nothing on its PRs for five days", …
QString explanation(IssueSignals::Flag flag);
//! The flag whose text is exactly `text`.
std::optional<IssueSignals::Flag> flagFromRawText(QStringView text);

//! Whether a status says the work is done: a word of it begins with "done", "complete", "shipped"
//! or "released", and no word "not" comes before it ("Completed" is done, "Undone" and "Not done"
//! are not).
bool isDoneStatus(QStringView status);
//! Whether a status is a review status: it contains "review" anywhere, in any case.
bool isReviewStatus(QStringView status);

//! The issue's "Status" on board `board`, as the board shows it; none when the issue is not on the
//! board or has no status there.
std::optional<QString> boardStatus(const IssueRecord &issue, qint64 board);

//! The signals of `issue` on `board` (every board's moves when none) under `workflow`, at `now`.
IssueSignals computeSignals(const IssueRecord &issue, std::optional<qint64> board, const IssueWorkflow &workflow,
                            const QDateTime &now);
//! Only the attention flags of computeSignals, without the time in progress they do not need.
QList<IssueSignals::Flag> computeFlags(const IssueRecord &issue, std::optional<qint64> board, const IssueWorkflow &workflow,
                                       const QDateTime &now);

} // namespace issuesignals
