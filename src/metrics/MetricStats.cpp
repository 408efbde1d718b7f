/*
 * Names the cycle stages, hashes the delivery records, builds the ids of review rows and looks up
 * merged pull requests. The title parser and the stage hash both go through the title switch, so a
 * changed title changes what parses and how a stage hashes. The lookups read the coverage list, by
 * id through its index and by date in a full walk.
 */
#include "metrics/MetricStats.h"

#include <QHashFunctions>

#include <charconv>

QString cycleStageTitle(CycleStage stage)
{
    switch (stage) {
    case CycleStage::Coding:
        return QStringLiteral("Coding");
    case CycleStage::Waiting:
        return QStringLiteral("Waiting for review");
    case CycleStage::Rework:
        return QStringLiteral("Rework");
    case CycleStage::Merging:
        return QStringLiteral("Merging");
    }
    return {};
}

std::optional<CycleStage> cycleStageFromTitle(QStringView title)
{
    for (const CycleStage stage : allCycleStages) {
        if (title == cycleStageTitle(stage))
            return stage;
    }
    return std::nullopt;
}

size_t qHash(CycleStage stage, size_t seed) noexcept
{
    return qHash(cycleStageTitle(stage), seed);
}

namespace {

size_t hashOptional(const std::optional<double> &value, size_t seed) noexcept
{
    // The presence flag goes in first, so an absent value and a present 0 are mixed differently.
    seed = QtPrivate::QHashCombine{}(seed, value.has_value());
    // Qt hashes 0 and -0 alike, as they compare equal.
    return value ? QtPrivate::QHashCombine{}(seed, *value) : seed;
}

} // namespace

size_t qHash(const DurationStat &stat, size_t seed) noexcept
{
    seed = hashOptional(stat.median, seed);
    seed = hashOptional(stat.p75, seed);
    return QtPrivate::QHashCombine{}(seed, stat.count);
}

size_t qHash(const DeliverySummary &summary, size_t seed) noexcept
{
    // Equal summaries hash alike: two of the fields are enough to spread them.
    seed = QtPrivate::QHashCombine{}(seed, summary.merged);
    return qHash(summary.cycleTime, seed);
}

QString ReviewRequestOutcome::id() const
{
    // The shortest decimal that reads back as the same double, so two requests a millisecond apart
    // stay apart; a whole second keeps ".0".
    const double seconds = double(requestedAt.toMSecsSinceEpoch()) / 1000.0;
    char text[64];
    // 1700000000123 ms gives "1700000000.123"; 1700000000000 ms gives "1700000000", to which the
    // check below adds ".0".
    const auto written = std::to_chars(text, text + sizeof text, seconds, std::chars_format::fixed);
    QString stamp = QString::fromLatin1(text, written.ptr - text);
    if (!stamp.contains(u'.'))
        stamp += QStringLiteral(".0");
    return pr.id + u'-' + login + u'-' + stamp;
}

QString PendingReview::id() const
{
    return pr.id + u'-' + login;
}

const MetricPullRequest *OrgMetrics::byId(const QString &id) const
{
    // The index must match the list as it stands, and the returned pointer holds only until that
    // list changes or goes.
    const auto found = coverageIndex.constFind(id);
    return found == coverageIndex.cend() ? nullptr : &coverage[*found];
}

QList<MetricPullRequest> OrgMetrics::mergedInRange(const QDateTime &from, const QDateTime &to) const
{
    QList<MetricPullRequest> out;
    for (const MetricPullRequest &pr : coverage) {
        // A merge on the border of two adjoining ranges falls in the later one only.
        if (from <= pr.mergedAt && pr.mergedAt < to)
            out.append(pr);
    }
    return out;
}
