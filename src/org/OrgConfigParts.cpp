// Coding of the values the organisation settings record holds.

#include "org/FieldView.h"
#include "org/HarnessConfig.h"
#include "org/InvestmentConfig.h"
#include "org/IssueWorkflow.h"
#include "org/LeavePolicy.h"
#include "org/Measurable.h"
#include "org/MetricGoals.h"
#include "org/RecapCadence.h"
#include "org/WorkWeek.h"

#include <QCalendar>
#include <QTimeZone>

#include <algorithm>

// --- Harness -------------------------------------------------------------------------------------

void fromJson(const json::Value &v, HarnessConfig &out)
{
    out.repo = v.required<QString>("repo");
    out.branch = v.optional<QString>("branch");
    out.repos = v.optional<QStringList>("repos");
    out.extra = orgjson::extraMembers(v, { "repo", "branch", "repos" });
}

void toJson(json::Writer &w, const HarnessConfig &harness)
{
    w.beginObject();
    w.field("repo", harness.repo);
    w.field("branch", harness.branch);
    w.field("repos", harness.repos);
    orgjson::writeExtraMembers(w, harness.extra);
    w.endObject();
}

QString authoringKey(HarnessKind kind)
{
    switch (kind) {
    case HarnessKind::plans:
        return QStringLiteral("plan");
    case HarnessKind::requirements:
        return QStringLiteral("requirement");
    case HarnessKind::findings:
        return QStringLiteral("finding");
    case HarnessKind::skills:
        return QStringLiteral("skill");
    case HarnessKind::prompts:
        return QStringLiteral("prompt");
    }
    return {};
}

// --- Issue workflow ------------------------------------------------------------------------------

bool IssueWorkflow::isInProgressStatus(QStringView status) const
{
    return std::any_of(inProgressStatuses.begin(), inProgressStatuses.end(),
        [status](const QString &name) { return names::same(name, status); });
}

void fromJson(const json::Value &v, IssueWorkflow &out)
{
    orgjson::requireObject(v);
    out.projectNumber = v.optional<int>("projectNumber");
    if (const auto statuses = v.optional<QStringList>("inProgressStatuses"))
        out.inProgressStatuses = QSet<QString>(statuses->begin(), statuses->end());
    out.fallBackToPullRequests = v.value<bool>("fallBackToPullRequests", true);
    out.extra = orgjson::extraMembers(v, { "projectNumber", "inProgressStatuses", "fallBackToPullRequests" });
}

void toJson(json::Writer &w, const IssueWorkflow &workflow)
{
    QStringList statuses(workflow.inProgressStatuses.begin(), workflow.inProgressStatuses.end());
    std::sort(statuses.begin(), statuses.end());
    w.beginObject();
    w.field("projectNumber", workflow.projectNumber);
    w.field("inProgressStatuses", statuses);
    w.field("fallBackToPullRequests", workflow.fallBackToPullRequests);
    orgjson::writeExtraMembers(w, workflow.extra);
    w.endObject();
}

// --- Working week --------------------------------------------------------------------------------

void fromJson(const json::Value &v, BankHolidayRegion &out)
{
    out.country = v.required<QString>("country");
    out.subdivision = v.optional<QString>("subdivision");
}

void toJson(json::Writer &w, const BankHolidayRegion &region)
{
    w.beginObject();
    w.field("country", region.country);
    w.field("subdivision", region.subdivision);
    w.endObject();
}

void fromJson(const json::Value &v, WorkWeek::Hours &out)
{
    out.start = v.required<int>("start");
    out.end = v.required<int>("end");
}

void toJson(json::Writer &w, const WorkWeek::Hours &hours)
{
    w.beginObject();
    w.field("start", hours.start);
    w.field("end", hours.end);
    w.endObject();
}

namespace {

struct DayHoursMap
{
    QMap<int, WorkWeek::Hours> hours;
};

void fromJson(const json::Value &v, DayHoursMap &out)
{
    const auto byText = v.as<QMap<QString, WorkWeek::Hours>>();
    for (auto it = byText.cbegin(); it != byText.cend(); ++it) {
        bool ok = false;
        const int day = it.key().toInt(&ok);
        if (!ok)
            v.fail(QStringLiteral("expected weekday numbers as keys"));
        out.hours.insert(day, it.value());
    }
}

} // namespace

void fromJson(const json::Value &v, WorkWeek &out)
{
    const auto days = v.required<QList<int>>("days");
    out.days = QSet<int>(days.begin(), days.end());
    out.startHour = v.required<int>("startHour");
    out.endHour = v.required<int>("endHour");
    if (const auto hours = v.optional<DayHoursMap>("dayHours"))
        out.dayHours = hours->hours;
    else
        out.dayHours.reset();
    out.holidays = v.optional<BankHolidayRegion>("holidays");
}

void toJson(json::Writer &w, const WorkWeek &week)
{
    QList<int> days(week.days.begin(), week.days.end());
    std::sort(days.begin(), days.end());
    w.beginObject();
    w.field("days", days);
    w.field("startHour", week.startHour);
    w.field("endHour", week.endHour);
    if (week.dayHours) {
        w.key("dayHours");
        w.beginObject();
        for (auto it = week.dayHours->cbegin(); it != week.dayHours->cend(); ++it) {
            w.key(QString::number(it.key()));
            w.value(it.value());
        }
        w.endObject();
    }
    w.field("holidays", week.holidays);
    w.endObject();
}

// --- Leave ---------------------------------------------------------------------------------------

void fromJson(const json::Value &v, LeavePolicy &out)
{
    orgjson::requireObject(v);
    out.yearStartMonth = v.optional<int>("yearStartMonth");
    out.allowance = v.optional<double>("allowance");
    out.proRataPartTime = v.optional<bool>("proRataPartTime");
    out.extra = orgjson::extraMembers(v, { "yearStartMonth", "allowance", "proRataPartTime" });
}

void toJson(json::Writer &w, const LeavePolicy &policy)
{
    w.beginObject();
    w.field("yearStartMonth", policy.yearStartMonth);
    w.field("allowance", policy.allowance);
    w.field("proRataPartTime", policy.proRataPartTime);
    orgjson::writeExtraMembers(w, policy.extra);
    w.endObject();
}

// --- Field views ---------------------------------------------------------------------------------

void fromJson(const json::Value &v, FieldView &out)
{
    out.id = v.required<UuidText>("id").value;
    out.name = v.required<QString>("name");
    out.extra = orgjson::extraMembers(v, { "id", "name" });
}

void toJson(json::Writer &w, const FieldView &view)
{
    w.beginObject();
    w.field("id", UuidText { view.id });
    w.field("name", view.name);
    orgjson::writeExtraMembers(w, view.extra);
    w.endObject();
}

// --- Goals ---------------------------------------------------------------------------------------

bool MetricGoals::Targets::allUnset() const
{
    return *this == Targets {};
}

void fromJson(const json::Value &v, MetricGoals::Targets &out)
{
    orgjson::requireObject(v);
    out.cycleTimeHours = v.optional<double>("cycleTimeHours");
    out.firstReviewHours = v.optional<double>("firstReviewHours");
    out.reworkShare = v.optional<double>("reworkShare");
    out.unreviewedShare = v.optional<double>("unreviewedShare");
    out.prSizeLines = v.optional<qint64>("prSizeLines");
    out.answeredShare = v.optional<double>("answeredShare");
    out.mergedPerWeek = v.optional<double>("mergedPerWeek");
}

void toJson(json::Writer &w, const MetricGoals::Targets &targets)
{
    w.beginObject();
    w.field("cycleTimeHours", targets.cycleTimeHours);
    w.field("firstReviewHours", targets.firstReviewHours);
    w.field("reworkShare", targets.reworkShare);
    w.field("unreviewedShare", targets.unreviewedShare);
    w.field("prSizeLines", targets.prSizeLines);
    w.field("answeredShare", targets.answeredShare);
    w.field("mergedPerWeek", targets.mergedPerWeek);
    w.endObject();
}

void fromJson(const json::Value &v, MetricGoals &out)
{
    out.org = v.required<MetricGoals::Targets>("org");
    out.teams = v.required<QMap<QString, MetricGoals::Targets>>("teams");
}

void toJson(json::Writer &w, const MetricGoals &goals)
{
    w.beginObject();
    w.field("org", goals.org);
    w.field("teams", goals.teams);
    w.endObject();
}

// --- Recap ---------------------------------------------------------------------------------------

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

void fromJson(const json::Value &v, RecapCadence &out)
{
    out.days = v.required<int>("days");
    out.anchor = v.required<ReferenceDate>("anchor").value;
}

void toJson(json::Writer &w, const RecapCadence &cadence)
{
    w.beginObject();
    w.field("days", cadence.days);
    w.field("anchor", ReferenceDate { cadence.anchor });
    w.endObject();
}

// --- Scorecard -----------------------------------------------------------------------------------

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

void fromJson(const json::Value &v, Measurable &out)
{
    out.id = v.required<UuidText>("id").value;
    out.name = v.required<QString>("name");
    out.cadence = orgjson::requiredOneOf(v, "cadence", { "weekly", "monthly", "quarterly", "annual" });
    out.metric = orgjson::optionalOneOf(v, "metric",
        { "throughput", "cycleTime", "firstReview", "rework", "unreviewed", "prSize", "answered" });
    out.unit = orgjson::requiredOneOf(v, "unit", { "number", "currency", "percent", "hours", "days" });
    out.currency = v.optional<QString>("currency");
    out.team = v.optional<QString>("team");
    out.owner = v.optional<QString>("owner");
    out.comparison = orgjson::requiredOneOf(v, "comparison", { "atLeast", "atMost" });
    out.target = v.optional<double>("target");
    out.values = v.required<QMap<QString, double>>("values");
    out.notes = v.optional<QString>("notes");
}

void toJson(json::Writer &w, const Measurable &m)
{
    w.beginObject();
    w.field("id", UuidText { m.id });
    w.field("name", m.name);
    w.field("cadence", m.cadence);
    w.field("metric", m.metric);
    w.field("unit", m.unit);
    w.field("currency", m.currency);
    w.field("team", m.team);
    w.field("owner", m.owner);
    w.field("comparison", m.comparison);
    w.field("target", m.target);
    w.field("values", m.values);
    w.field("notes", m.notes);
    w.endObject();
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

// --- Investments ---------------------------------------------------------------------------------

void fromJson(const json::Value &v, InvestmentCondition &out)
{
    out.id = v.required<UuidText>("id").value;
    out.field = orgjson::requiredOneOf(v, "field",
        { "label", "title", "branch", "repository", "author", "issueType", "milestone", "projectField" });
    out.projectField = v.optional<QString>("projectField");
    out.op = orgjson::requiredOneOf(v, "op", { "isEqual", "contains", "startsWith", "matches" });
    out.value = v.required<QString>("value");
}

void toJson(json::Writer &w, const InvestmentCondition &c)
{
    w.beginObject();
    w.field("id", UuidText { c.id });
    w.field("field", c.field);
    w.field("projectField", c.projectField);
    w.field("op", c.op);
    w.field("value", c.value);
    w.endObject();
}

void fromJson(const json::Value &v, InvestmentRule &out)
{
    out.id = v.required<UuidText>("id").value;
    out.conditions = v.required<QList<InvestmentCondition>>("conditions");
}

void toJson(json::Writer &w, const InvestmentRule &rule)
{
    w.beginObject();
    w.field("id", UuidText { rule.id });
    w.field("conditions", rule.conditions);
    w.endObject();
}

void fromJson(const json::Value &v, InvestmentCategory &out)
{
    out.id = v.required<UuidText>("id").value;
    out.name = v.required<QString>("name");
    out.details = v.required<QString>("details");
    out.slot = v.required<int>("slot");
    out.rules = v.required<QList<InvestmentRule>>("rules");
    out.githubValue = v.optional<QString>("githubValue");
    out.target = v.optional<double>("target");
}

void toJson(json::Writer &w, const InvestmentCategory &c)
{
    w.beginObject();
    w.field("id", UuidText { c.id });
    w.field("name", c.name);
    w.field("details", c.details);
    w.field("slot", c.slot);
    w.field("rules", c.rules);
    w.field("githubValue", c.githubValue);
    w.field("target", c.target);
    w.endObject();
}

namespace {

struct TrackingObject
{
    json::RawJson raw;
};

void fromJson(const json::Value &v, TrackingObject &out)
{
    orgjson::requireObject(v);
    out.raw = v.as<json::RawJson>();
}

} // namespace

void fromJson(const json::Value &v, InvestmentConfig &out)
{
    out.categories = v.required<QList<InvestmentCategory>>("categories");
    const auto manual = v.required<QMap<QString, UuidText>>("manual");
    out.manual.clear();
    for (auto it = manual.cbegin(); it != manual.cend(); ++it)
        out.manual.insert(it.key(), it.value().value);
    if (const auto tracking = v.optional<TrackingObject>("tracking"))
        out.tracking = tracking->raw;
    else
        out.tracking.reset();
}

void toJson(json::Writer &w, const InvestmentConfig &config)
{
    w.beginObject();
    w.field("categories", config.categories);
    w.key("manual");
    w.beginObject();
    for (auto it = config.manual.cbegin(); it != config.manual.cend(); ++it) {
        w.key(it.key());
        w.value(UuidText { it.value() });
    }
    w.endObject();
    w.field("tracking", config.tracking);
    w.endObject();
}

QList<InvestmentCategory> InvestmentConfig::defaultCategories()
{
    struct Condition
    {
        const char *field;
        const char *value;
    };
    struct Starter
    {
        const char *name;
        const char *details;
        std::initializer_list<Condition> rules; // one condition per rule
    };
    const Starter starters[] = {
        { "New things", "New products, features and integrations.",
            { { "label", "^(feature|new feature|enhancement request)$" }, { "issueType", "Feature" } } },
        { "Improving things",
            "Making existing features better: performance, reliability, security, refactoring.",
            { { "label", "^(enhancement|improvement|refactor|performance|security|tech debt)$" } } },
        { "Keeping the lights on", "Bugs, incidents, dependency updates and other upkeep.",
            { { "label", "^(bug|incident|hotfix|dependencies|security fix)$" }, { "issueType", "Bug" } } },
        { "Productivity", "Developer tooling, CI, tests, docs and build.",
            { { "label", "^(ci|build|tooling|devex|documentation|tests?)$" } } },
    };
    QList<InvestmentCategory> out;
    int slot = 0;
    for (const Starter &starter : starters) {
        InvestmentCategory category;
        category.id = QUuid::createUuid();
        category.name = QString::fromUtf8(starter.name);
        category.details = QString::fromUtf8(starter.details);
        category.slot = slot++;
        for (const Condition &c : starter.rules) {
            InvestmentCondition condition;
            condition.id = QUuid::createUuid();
            condition.field = QString::fromLatin1(c.field);
            // A label is matched by pattern; an issue type by its exact name.
            condition.op = condition.field == QLatin1String("label") ? QStringLiteral("matches")
                                                                     : QStringLiteral("isEqual");
            condition.value = QString::fromUtf8(c.value);
            category.rules.append(InvestmentRule { QUuid::createUuid(), { condition } });
        }
        out.append(category);
    }
    return out;
}

InvestmentConfig InvestmentConfig::defaultConfig()
{
    InvestmentConfig config;
    config.categories = defaultCategories();
    return config;
}
