/*
 * Gives the scorecard's enums their stored names and page texts, derives a starter scorecard from
 * the delivery goals, and edits an organisation's goals, recap cadence and scorecard in the config
 * store. Each goal or cadence edit copies the present value or a default, lets the caller change
 * the copy, and stores it, or clears the setting when nothing differs from the default. The
 * scorecard is worked out from the goals until one is saved; from then on the saved rows stand
 * alone.
 */
#include "metrics/MetricsSettings.h"

#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"

#include <QCalendar>
#include <QTimeZone>

#include <algorithm>

bool MetricGoals::Targets::allUnset() const
{
    // Compares with a freshly made value, so "unset" means equal to the defaults in whatever the
    // comparison covers.
    return *this == Targets {};
}

// Midnight starting Monday 5 January 2026 in the system's time zone, given in UTC. The instant
// therefore depends on the zone: at UTC+1 it is 23:00 UTC on 4 January.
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
    // Both parts must match: 14 days with a moved anchor is a cadence of its own and is kept by
    // updateRecapCadence.
    return days == 14 && anchor == defaultAnchor();
}

// Makes the same UUID for the same text on every run by hashing its UTF-8 bytes into two 64-bit
// halves. Scorecard rows made from goals take their ids from here, so another constant, byte order
// or order of operations would give the same goal a new id. An empty text gives the two start
// values unchanged.
QUuid Measurable::stableUuid(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    constexpr quint64 prime = 0x100000001b3ull;
    quint64 a = 0xcbf29ce484222325ull;
    quint64 b = 0x84222325cbf29ce4ull;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xC3 would widen to 0xFFFFFFFFFFFFFFC3; going
        // through quint8 keeps it at 0xC3 on every platform.
        const auto byte = quint64(quint8(c));
        // The halves differ in start value and in order: this one mixes the byte in before
        // multiplying, the other after. The unsigned products wrap modulo 2^64, which is well
        // defined.
        a = (a ^ byte) * prime;
        b = (b * prime) ^ byte;
    }
    QByteArray raw(16, '\0');
    for (int i = 0; i < 8; ++i) {
        // Highest byte first, whatever the machine's own byte order: i = 0 shifts by 56, i = 7 by
        // 0.
        raw[i] = char(quint8(a >> (56 - 8 * i)));
        raw[8 + i] = char(quint8(b >> (56 - 8 * i)));
    }
    // The 16 bytes are taken as they are; no version or variant bits are set in them.
    return QUuid::fromRfc4122(raw);
}

namespace {

constexpr json::EnumName<ScorecardCadence> cadenceNames[] = {{ScorecardCadence::Weekly, "weekly"},
                                                             {ScorecardCadence::Monthly, "monthly"},
                                                             {ScorecardCadence::Quarterly, "quarterly"},
                                                             {ScorecardCadence::Annual, "annual"}};
constexpr json::EnumName<ScorecardMetric> metricNames[] = {
    {ScorecardMetric::Throughput, "throughput"}, {ScorecardMetric::CycleTime, "cycleTime"},
    {ScorecardMetric::FirstReview, "firstReview"}, {ScorecardMetric::Rework, "rework"},
    {ScorecardMetric::Unreviewed, "unreviewed"}, {ScorecardMetric::PrSize, "prSize"},
    {ScorecardMetric::Answered, "answered"}};
constexpr json::EnumName<MeasurableUnit> unitNames[] = {{MeasurableUnit::Number, "number"},
                                                        {MeasurableUnit::Currency, "currency"},
                                                        {MeasurableUnit::Percent, "percent"},
                                                        {MeasurableUnit::Hours, "hours"},
                                                        {MeasurableUnit::Days, "days"}};
constexpr json::EnumName<MeasurableComparison> comparisonNames[] = {{MeasurableComparison::AtLeast, "atLeast"},
                                                                    {MeasurableComparison::AtMost, "atMost"}};

} // namespace

// The argument only picks the overload and its value is ignored. The spans point into the constant
// tables above, which last as long as the program.
std::span<const json::EnumName<ScorecardCadence>> enumNames(ScorecardCadence) { return cadenceNames; }
std::span<const json::EnumName<ScorecardMetric>> enumNames(ScorecardMetric) { return metricNames; }
std::span<const json::EnumName<MeasurableUnit>> enumNames(MeasurableUnit) { return unitNames; }
std::span<const json::EnumName<MeasurableComparison>> enumNames(MeasurableComparison) { return comparisonNames; }

QString cadenceTitle(ScorecardCadence cadence)
{
    // Without a default label the compiler can warn when a new cadence has no text here. A value
    // outside the enum falls through to a null string, as in the other text switches.
    switch (cadence) {
    case ScorecardCadence::Weekly: return QStringLiteral("Weekly");
    case ScorecardCadence::Monthly: return QStringLiteral("Monthly");
    case ScorecardCadence::Quarterly: return QStringLiteral("Quarterly");
    case ScorecardCadence::Annual: return QStringLiteral("Annual");
    }
    return {};
}

QString cadenceNoun(ScorecardCadence cadence)
{
    switch (cadence) {
    case ScorecardCadence::Weekly: return QStringLiteral("week");
    case ScorecardCadence::Monthly: return QStringLiteral("month");
    case ScorecardCadence::Quarterly: return QStringLiteral("quarter");
    case ScorecardCadence::Annual: return QStringLiteral("year");
    }
    return {};
}

QString metricTitle(ScorecardMetric metric)
{
    switch (metric) {
    case ScorecardMetric::Throughput: return QStringLiteral("PRs merged");
    case ScorecardMetric::CycleTime: return QStringLiteral("Cycle time");
    case ScorecardMetric::FirstReview: return QStringLiteral("First review");
    case ScorecardMetric::Rework: return QStringLiteral("PRs with rework");
    case ScorecardMetric::Unreviewed: return QStringLiteral("Merged without review");
    case ScorecardMetric::PrSize: return QStringLiteral("PR size");
    case ScorecardMetric::Answered: return QStringLiteral("Review requests answered");
    }
    return {};
}

QString metricDetail(ScorecardMetric metric)
{
    switch (metric) {
    case ScorecardMetric::Throughput: return QStringLiteral("Merged in the period");
    case ScorecardMetric::CycleTime: return QStringLiteral("Median, first commit to merge");
    case ScorecardMetric::FirstReview: return QStringLiteral("Median wait for the first review once ready");
    case ScorecardMetric::Rework: return QStringLiteral("Changes asked for after the first review");
    case ScorecardMetric::Unreviewed: return QStringLiteral("In repos that need a review");
    case ScorecardMetric::PrSize: return QStringLiteral("Median lines changed");
    case ScorecardMetric::Answered: return QStringLiteral("Before the PR merged, or the request was withdrawn");
    }
    return {};
}

// Decides the direction of a derived row's target. A metric not named here counts as better when
// lower, so a new one where more is better has to be added.
bool metricHigherIsBetter(ScorecardMetric metric)
{
    return metric == ScorecardMetric::Throughput || metric == ScorecardMetric::Answered;
}

QString unitTitle(MeasurableUnit unit)
{
    switch (unit) {
    case MeasurableUnit::Number: return QStringLiteral("Number");
    case MeasurableUnit::Currency: return QStringLiteral("Money");
    case MeasurableUnit::Percent: return QStringLiteral("Percentage");
    case MeasurableUnit::Hours: return QStringLiteral("Hours");
    case MeasurableUnit::Days: return QStringLiteral("Days");
    }
    return {};
}

namespace scorecard {

// Makes the weekly row for one goal, or nothing when the goal has no target.
std::optional<Measurable> measurableFromGoal(ScorecardMetric metric, std::optional<double> target,
                                             const std::optional<QString> &team)
{
    if (!target)
        return std::nullopt;
    Measurable m;
    // The id comes from team and metric alone, so a changed target keeps the row's id. An
    // organisation row has nothing before the bar, which makes its id the same as that of a team
    // with an empty name.
    m.id = Measurable::stableUuid(team.value_or(QString()) + QLatin1Char('|') + rawText(metric));
    m.name = metricTitle(metric);
    m.cadence = ScorecardCadence::Weekly;
    m.metric = metric;
    // Every derived row has the plain number unit, shares included; a share arrives here already
    // multiplied by 100.
    m.unit = MeasurableUnit::Number;
    m.team = team;
    // Throughput must reach its target, while cycle time must stay at or under it.
    m.comparison = metricHigherIsBetter(metric) ? MeasurableComparison::AtLeast : MeasurableComparison::AtMost;
    m.target = target;
    return m;
}

QList<Measurable> measurablesFromTargets(const MetricGoals::Targets &targets, const std::optional<QString> &team)
{
    // Shares are kept as fractions but shown to the scorecard as percentages: 0.25 becomes 25, and
    // an unset share stays unset.
    const auto percent = [](std::optional<double> share) {
        return share ? std::optional(*share * 100) : std::nullopt;
    };
    // The order of this table is the order of the rows.
    const std::pair<ScorecardMetric, std::optional<double>> goals[] = {
        {ScorecardMetric::Throughput, targets.mergedPerWeek},
        {ScorecardMetric::CycleTime, targets.cycleTimeHours},
        {ScorecardMetric::FirstReview, targets.firstReviewHours},
        {ScorecardMetric::Rework, percent(targets.reworkShare)},
        {ScorecardMetric::Unreviewed, percent(targets.unreviewedShare)},
        {ScorecardMetric::PrSize, targets.prSizeLines ? std::optional(double(*targets.prSizeLines)) : std::nullopt},
        {ScorecardMetric::Answered, percent(targets.answeredShare)},
    };
    QList<Measurable> out;
    for (const auto &[metric, target] : goals)
        if (std::optional<Measurable> m = measurableFromGoal(metric, target, team))
            out.append(*m);
    return out;
}

// Organisation rows come first, then each team's. Two organisation goals and one goal for a single
// team give three rows.
QList<Measurable> measurablesFromGoals(const MetricGoals &goals)
{
    QList<Measurable> out = measurablesFromTargets(goals.org, std::nullopt);
    // QMap iterates its keys in ascending order, as the starter scorecard wants its teams.
    for (auto it = goals.teams.cbegin(); it != goals.teams.cend(); ++it)
        out.append(measurablesFromTargets(it.value(), it.key()));
    return out;
}

} // namespace scorecard

namespace metricssettings {

// Ties each settings type to its own file; the functions below reach the settings by these same
// types. Only the recap names a date key, as its anchor is a point in time.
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

// Edits the targets of one team, or those of the organisation when the team is empty.
void updateGoals(OrgConfigStore &configs, const QString &org, const QString &team, const std::function<void(MetricGoals::Targets &)> &change)
{
    configs.updateSlice<GoalSettings>(org, [&](GoalSettings &c) {
        MetricGoals goals = c.goals.value_or(MetricGoals {});
        if (team.isEmpty()) {
            change(goals.org);
        } else {
            // A team without an entry starts from default targets, and reading it this way adds no
            // entry to the map.
            MetricGoals::Targets targets = goals.teams.value(team);
            change(targets);
            // Clearing a team's last target removes the team, so no empty entry is left behind.
            if (targets.allUnset())
                goals.teams.remove(team);
            else
                goals.teams.insert(team, targets);
        }
        // True for an empty map too. It looks at every team, so leftover entries without targets
        // do not keep the goals alive.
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
        // The default is stored as no value, so putting 14 days and the default anchor back clears
        // the setting.
        if (cadence.isDefault())
            c.recap.reset();
        else
            c.recap = cadence;
    });
}

QList<Measurable> scorecardMeasurables(const OrgConfig &config)
{
    const std::optional<QList<Measurable>> &saved = config.get<ScorecardSettings>().scorecard;
    // A saved list wins even when it is empty: a scorecard whose rows were all deleted stays empty
    // rather than filling up from the goals again.
    return saved ? *saved : scorecard::measurablesFromGoals(config.get<GoalSettings>().goals.value_or(MetricGoals {}));
}

void updateScorecard(OrgConfigStore &configs, const QString &org, const std::function<void(QList<Measurable> &)> &change)
{
    // Works on the whole config, not one slice, because the starting rows may have to come from
    // the goals.
    configs.update(org, [&change](OrgConfig &c) {
        QList<Measurable> rows = scorecardMeasurables(c);
        change(rows);
        // The first edit saves the derived rows along with the change, even if the callback alters
        // nothing; later goal edits no longer reach the scorecard.
        c.set(ScorecardSettings { rows });
    });
}

} // namespace metricssettings
