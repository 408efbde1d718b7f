#pragma once

#include "github/RateLimit.h"
#include "storage/SyncActivity.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

//! What the sync footer and panel say about an organisation's runs, its snapshot and the GraphQL
//! budget: the derivations and texts, apart from the widgets so that they can be checked plainly.
//! Everything that depends on the clock or the locale takes them as arguments.
namespace syncstatus {

using RunList = QList<std::shared_ptr<SyncRun>>;

//! The runs of the refresh under way: none when no run is open; otherwise every run, in the given
//! order, that is open or finished at or after the earliest start among the open runs (runs that
//! ended before belong to an earlier refresh).
RunList currentRuns(const RunList &runs);

//! Overall progress of `runs`, from 0 to 1: each step weighs its total, else its count, else 1
//! (never below 1), and counts with its own progress. No steps at all give 0.
double progress(const RunList &runs);

//! Steps of `runs` that have ended (done, skipped or failed), and all steps.
struct StepTally
{
    qint64 ended = 0;
    qint64 all = 0;
    friend bool operator==(const StepTally &, const StepTally &) = default;
};
StepTally tally(const RunList &runs);

//! "Syncing 3 of 7".
QString syncingText(const StepTally &tally);

//! The failure of the first failed run, in the given order; else the sentence of the first step
//! that failed in a run that otherwise ended well.
std::optional<QString> firstFailure(const RunList &runs);
//! What the footer's "Not saved" says on hover, a line each: the warning of every step that ended
//! with one (a cache that could not be written), in the runs' and their steps' order, then every
//! store's edits that could not be saved as "<what>: <why>" (SyncActivity::unsaved()).
QStringList notSavedLines(const RunList &runs, const QMap<QString, QString> &unsaved);

//! How long ago `date` was: "just now" (also for the future), "5m ago", "3h ago", and from a day
//! on the date in the locale's abbreviated style.
QString ageText(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());

//! The locale's date with an abbreviated month and no weekday ("Dec 14, 2026").
QString abbreviatedDate(const QDate &date, const QLocale &locale = QLocale());

//! The refresh button's help: the failure when there is one, the snapshot's age (or that there is
//! none yet), and how to refresh.
QString refreshHelpText(const std::optional<QString> &failure, const std::optional<QDateTime> &snapshotFetchedAt,
                        const QDateTime &now, const QLocale &locale = QLocale());

//! A step's help: its title, its detail, and what its state says.
QString stepHelpText(const SyncStep &step, const QLocale &locale = QLocale());

//! "4.2s" below a minute, otherwise "2m 5s".
QString durationText(double seconds, const QLocale &locale = QLocale());

//! Whether a GraphQL budget reading holds automatic refreshes back (the snapshot store's rule).
bool isBudgetLow(const RateLimit &reading, const QDateTime &now);

//! "87%": what is left of the budget.
QString percentText(const RateLimit &reading, const QLocale &locale = QLocale());

//! Whole minutes until `resetAt`, rounded up: "42m", or "<1m" when under a minute or past.
QString resetText(const QDateTime &resetAt, const QDateTime &now);

//! The badge: "87% · 42m".
QString badgeText(const RateLimit &reading, const QDateTime &now, const QLocale &locale = QLocale());

//! The badge's help: how much is left, when it resets, and whether automatic refreshes wait.
QString badgeHelpText(const RateLimit &reading, const QDateTime &now, const QLocale &locale = QLocale());

} // namespace syncstatus
