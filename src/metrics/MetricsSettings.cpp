#include "metrics/MetricsSettings.h"

#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"

#include <QCalendar>
#include <QTimeZone>

#include <algorithm>

bool MetricGoals::Targets::allUnset() const
{
    return *this == Targets {};
}

QDateTime RecapCadence::defaultAnchor()
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate day(2026, 1, 5, QCalendar());
    if (!day.isValid())
        return QDate::currentDate().startOfDay(zone).toUTC();
    return day.startOfDay(zone).toUTC();
}

bool RecapCadence::isDefault() const
{
    return days == 14 && anchor == defaultAnchor();
}

QUuid Measurable::stableUuid(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    constexpr quint64 prime = 0x100000001b3ull;
    quint64 a = 0xcbf29ce484222325ull;
    quint64 b = 0x84222325cbf29ce4ull;
    for (const char c : bytes) {
        const auto byte = quint64(quint8(c));
        a = (a ^ byte) * prime;
        b = (b * prime) ^ byte;
    }
    QByteArray raw(16, '\0');
    for (int i = 0; i < 8; ++i) {
        raw[i] = char(quint8(a >> (56 - 8 * i)));
        raw[8 + i] = char(quint8(b >> (56 - 8 * i)));
    }
    return QUuid::fromRfc4122(raw);
}

namespace scorecard {

namespace {

void appendFromTargets(
    QList<Measurable> &out, const MetricGoals::Targets &targets, const std::optional<QString> &team)
{
    struct Goal
    {
        const char *metric;
        const char *title;
        std::optional<double> target;
        bool higherIsBetter;
    };
    const Goal goals[] = {
        { "throughput", "PRs merged", targets.mergedPerWeek, true },
        { "cycleTime", "Cycle time", targets.cycleTimeHours, false },
        { "firstReview", "First review", targets.firstReviewHours, false },
        { "rework", "PRs with rework",
            targets.reworkShare ? std::optional(*targets.reworkShare * 100) : std::nullopt, false },
        { "unreviewed", "Merged without review",
            targets.unreviewedShare ? std::optional(*targets.unreviewedShare * 100) : std::nullopt, false },
        { "prSize", "PR size",
            targets.prSizeLines ? std::optional(double(*targets.prSizeLines)) : std::nullopt, false },
        { "answered", "Review requests answered",
            targets.answeredShare ? std::optional(*targets.answeredShare * 100) : std::nullopt, true },
    };
    for (const Goal &goal : goals) {
        if (!goal.target)
            continue;
        Measurable m;
        const QString metric = QString::fromLatin1(goal.metric);
        m.id = Measurable::stableUuid(team.value_or(QString()) + QLatin1Char('|') + metric);
        m.name = QString::fromUtf8(goal.title);
        m.cadence = QStringLiteral("weekly");
        m.metric = metric;
        m.unit = QStringLiteral("number");
        m.team = team;
        m.comparison = goal.higherIsBetter ? QStringLiteral("atLeast") : QStringLiteral("atMost");
        m.target = goal.target;
        out.append(m);
    }
}

} // namespace

QList<Measurable> measurablesFromGoals(const MetricGoals &goals)
{
    QList<Measurable> out;
    appendFromTargets(out, goals.org, std::nullopt);
    // QMap iterates its keys in ascending order, as the starter scorecard wants its teams.
    for (auto it = goals.teams.cbegin(); it != goals.teams.cend(); ++it)
        appendFromTargets(out, it.value(), it.key());
    return out;
}

} // namespace scorecard

namespace metricssettings {

void registerSlices(OrgConfigSlices &slices)
{
    slices.add<GoalSettings>(
        {.place = 70, .file = QStringLiteral(".dovrin/goals.json"), .label = QStringLiteral("delivery goals")});
    slices.add<RecapSettings>({.place = 90,
                               .file = QStringLiteral(".dovrin/recap.json"),
                               .label = QStringLiteral("how often the team recaps"),
                               .dateKeys = {QStringLiteral("anchor")}});
    slices.add<ScorecardSettings>(
        {.place = 110, .file = QStringLiteral(".dovrin/scorecard.json"), .label = QStringLiteral("the scorecard")});
}

void updateGoals(OrgConfigStore &configs, const QString &org, const QString &team, const std::function<void(MetricGoals::Targets &)> &change)
{
    configs.updateSlice<GoalSettings>(org, [&](GoalSettings &c) {
        MetricGoals goals = c.goals.value_or(MetricGoals {});
        if (team.isEmpty()) {
            change(goals.org);
        } else {
            MetricGoals::Targets targets = goals.teams.value(team);
            change(targets);
            if (targets.allUnset())
                goals.teams.remove(team);
            else
                goals.teams.insert(team, targets);
        }
        const bool teamsUnset = std::all_of(goals.teams.cbegin(), goals.teams.cend(),
            [](const MetricGoals::Targets &t) { return t.allUnset(); });
        if (goals.org.allUnset() && teamsUnset)
            c.goals.reset();
        else
            c.goals = goals;
    });
}

void updateRecapCadence(OrgConfigStore &configs, const QString &org, const std::function<void(RecapCadence &)> &change)
{
    configs.updateSlice<RecapSettings>(org, [&change](RecapSettings &c) {
        RecapCadence cadence = c.recap.value_or(RecapCadence {});
        change(cadence);
        if (cadence.isDefault())
            c.recap.reset();
        else
            c.recap = cadence;
    });
}

void updateScorecard(OrgConfigStore &configs, const QString &org, const std::function<void(QList<Measurable> &)> &change)
{
    configs.update(org, [&change](OrgConfig &c) {
        const std::optional<QList<Measurable>> &saved = c.get<ScorecardSettings>().scorecard;
        QList<Measurable> rows
            = saved ? *saved : scorecard::measurablesFromGoals(c.get<GoalSettings>().goals.value_or(MetricGoals {}));
        change(rows);
        c.set(ScorecardSettings { rows });
    });
}

} // namespace metricssettings
