#pragma once

#include "metrics/MetricsWindow.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

//! The change of a number against the period before: its text ("+12%", "-3 pp", "0%") and whether
//! it is for the worse (none: no judgement either way).
struct StatChange
{
    QString text;
    std::optional<bool> isWorse;

    friend bool operator==(const StatChange &, const StatChange &) = default;

    //! The percentage change of `current` over `previous`, rounded half away from zero; none when
    //! `previous` is 0 or less. `riseIsWorse` judges a rise (and so a fall); none judges nothing,
    //! and a change of 0% is never judged.
    static std::optional<StatChange> percent(std::optional<bool> riseIsWorse, double current, double previous);
    //! The change of a share in percentage points ("+4 pp"); none when either share is missing.
    static std::optional<StatChange> points(std::optional<double> current, std::optional<double> previous,
                                            std::optional<bool> riseIsWorse);
};

// The texts of the overview's tiles, headers and notes. Clock-dependent ones take the instant and
// the calendar from the caller.
namespace overviewtext {

//! A fraction as a whole percentage in `locale` ("12%"); "-" for none. A tie rounds to even.
QString percentText(std::optional<double> fraction, const QLocale &locale = QLocale());
//! "3.5 a week", "12 a week": the count per seven days of a `days`-long window, one fraction digit
//! below 10 and none from 10 on.
QString weeklyRateText(qint64 count, double days, const QLocale &locale = QLocale());
//! "12% of merged". Only meaningful when `merged` is above zero.
QString shareOfMergedText(qint64 count, qint64 merged, const QLocale &locale = QLocale());
//! The window's length in days at `now`, never below one.
double windowDays(const MetricsWindow &window, const QDateTime &now, const IsoCalendar &calendar = IsoCalendar::shared());

//! "Delivery · last 30 days": a section that belongs to the window.
QString sectionTitle(const QString &name, const MetricsWindow &window);
//! "Fetching merged PRs for the last 30 days. The first sync of a large org can take a minute."
QString fetchingNotice(const MetricsWindow &window);
//! Said while a history is at hand and its numbers are being worked out: "Working out the numbers of
//! the last 30 days."
QString computingNotice(const MetricsWindow &window);
//! Said while no history has been synced, nor is being synced, and no sync failed.
QString awaitingFirstSyncNotice();
//! What the delivery header compares with: "No history for the 30 days before yet" when the
//! metrics have no previous period, else "Changes against …" of the stored window.
QString comparisonCaption(const MetricsWindow &stored, std::optional<MetricsWindow> metricsWindow, bool hasPrevious);

//! "2 of 3 goals on track", and whether every goal is.
struct GoalsLine
{
    QString text;
    bool allOnTrack = false;
    friend bool operator==(const GoalsLine &, const GoalsLine &) = default;
};
//! The goals line of the results' on-track flags (a missing flag is not on track); none without
//! results.
std::optional<GoalsLine> goalsLine(const QList<std::optional<bool>> &onTrack);

} // namespace overviewtext
