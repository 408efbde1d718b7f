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
    // Reached when the value is none of the kinds above; the key is then empty.
    return {};
}

QList<HarnessConfig> HarnessSettings::harnesses() const
{
    // With no main harness the others are returned as they are, without a check for repeats.
    if (!harness)
        return otherHarnesses;
    // The main harness comes first and hides any other entry for the same repository, whatever its
    // letter case. The lookups below take the first match, so this order decides which one wins.
    QList<HarnessConfig> out { *harness };
    for (const HarnessConfig &other : otherHarnesses) {
        if (!names::same(other.repo, harness->repo))
            out.append(other);
    }
    return out;
}

std::optional<HarnessConfig> HarnessSettings::harnessForRepo(const QString &repo) const
{
    // Searches the combined list, so the main harness is preferred. The result is a copy: changing
    // it does not change the settings, which is what updateHarness is for.
    for (const HarnessConfig &h : harnesses()) {
        if (names::same(h.repo, repo))
            return h;
    }
    return std::nullopt;
}

std::optional<HarnessConfig> HarnessSettings::harnessCovering(const QStringList &repos) const
{
    // Chooses in three steps: a harness that lists one of the repositories, then one that lists
    // none at all, then simply the first. The outer loop runs over the repositories, so an earlier
    // repository outweighs an earlier harness.
    const QList<HarnessConfig> all = harnesses();
    for (const QString &repo : repos) {
        const QString wanted = repo.toLower();
        const QStringList pieces = wanted.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // The part after the last slash, so that an entry may leave out the owner: for "Org/API"
        // the entries "org/api" and "API" both match, but "other/api" does not.
        const QString bare = pieces.isEmpty() ? QString() : pieces.last();
        for (const HarnessConfig &h : all) {
            for (const QString &entry : h.repos.value_or(QStringList())) {
                const QString e = entry.toLower();
                // Without the check for an empty bare name, a repository text of slashes alone
                // would match an empty entry.
                if (e == wanted || (!bare.isEmpty() && e == bare))
                    return h;
            }
        }
    }
    for (const HarnessConfig &h : all) {
        // A missing list and an empty one mean the same here: the harness is not tied to
        // particular repositories.
        if (!h.repos || h.repos->isEmpty())
            return h;
    }
    if (all.isEmpty())
        return std::nullopt;
    // Even a harness whose list names none of the repositories is returned here, so a result does
    // not prove that it lists one of them.
    return all.first();
}

void HarnessSettings::removeHarness(const QString &repo)
{
    // Taking away the main harness moves the first of the others into its place. With main A and
    // others B and C, removing A leaves main B and other C; with no others, no main harness
    // remains.
    if (harness && names::same(harness->repo, repo)) {
        if (otherHarnesses.isEmpty())
            harness.reset();
        else
            harness = otherHarnesses.takeFirst();
        return;
    }
    otherHarnesses.removeIf([&repo](const HarnessConfig &h) { return names::same(h.repo, repo); });
}

void HarnessSettings::updateHarness(const QString &repo, const std::function<void(HarnessConfig &)> &change)
{
    // The change is applied in place to the first match, the main harness before the others. When
    // no harness has this repository, the change is not called and nothing is added.
    if (harness && names::same(harness->repo, repo)) {
        change(*harness);
        return;
    }
    for (HarnessConfig &h : otherHarnesses) {
        if (names::same(h.repo, repo)) {
            change(h);
            return;
        }
    }
}

// --- Field views -------------------------------------------------------------------------------

void FieldViewSettings::saveFieldView(const FieldView &view)
{
    // The id decides, not the name or contents: a known view is replaced where it stands, so the
    // order of the list survives an edit, and a new one goes to the end.
    const auto it = std::find_if(
        fieldViews.begin(), fieldViews.end(), [&view](const FieldView &v) { return v.id == view.id; });
    if (it == fieldViews.end())
        fieldViews.append(view);
    else
        *it = view;
}

void FieldViewSettings::removeFieldView(const QUuid &id)
{
    fieldViews.removeIf([&id](const FieldView &v) { return v.id == id; });
}

// --- Issue workflow ------------------------------------------------------------------------------

bool IssueWorkflow::isInProgressStatus(QStringView status) const
{
    // Letter case is ignored but the text must otherwise match in full, so "in progress" matches
    // "In Progress" and not "In Progress 2". An empty list matches nothing.
    return std::any_of(inProgressStatuses.begin(), inProgressStatuses.end(),
        [status](const QString &name) { return names::same(name, status); });
}

// --- Working week --------------------------------------------------------------------------------

void WorkWeek::HoursByDay::decode(const json::Value &v, QMap<int, Hours> &out) const
{
    // JSON object keys are text, so the map is read with text keys first and each key is then
    // turned into a number.
    const auto byText = v.as<QMap<QString, Hours>>();
    out.clear();
    for (auto it = byText.cbegin(); it != byText.cend(); ++it) {
        bool ok = false;
        const int day = it.key().toInt(&ok);
        if (!ok)
            v.fail(QStringLiteral("expected weekday numbers as keys"));
        out.insert(day, it.value());
    }
}

void WorkWeek::HoursByDay::encode(json::Writer &w, const QMap<int, Hours> &hours) const
{
    w.beginObject();
    for (auto it = hours.cbegin(); it != hours.cend(); ++it) {
        // The map yields its days in ascending number order, so equal hours are written alike.
        // Each number becomes a text key, which decode turns back.
        w.key(QString::number(it.key()));
        w.value(it.value());
    }
    w.endObject();
}

// --- Goals ---------------------------------------------------------------------------------------

bool MetricGoals::Targets::allUnset() const
{
    // Tests for presence, not for zero: a goal set to 0 counts as set.
    return *this == Targets {};
}

// --- Recap ---------------------------------------------------------------------------------------

QDateTime RecapCadence::defaultAnchor()
{
    // The anchor is local midnight expressed in UTC, so it depends on the machine's time zone. One
    // hour ahead of UTC, 5 January 2026 starts at 23:00 UTC on 4 January.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDate day(2026, 1, 5, QCalendar());
    if (!day.isValid())
        return QDate::currentDate().startOfDay(zone).toUTC();
    return day.startOfDay(zone).toUTC();
}

bool RecapCadence::isDefault() const
{
    // The default anchor is worked out anew on each call, in the system's current time zone, and
    // the stored one must equal that moment.
    return days == 14 && anchor == defaultAnchor();
}

// --- Scorecard -----------------------------------------------------------------------------------

QUuid Measurable::stableUuid(const QString &text)
{
    // The same text gives the same id on every run and machine. The bytes feed two 64-bit running
    // values that differ in their starting value and in the order of mixing and multiplying; both
    // wrap around on overflow. Changing a constant or that order changes every id made from a
    // text.
    const QByteArray bytes = text.toUtf8();
    constexpr quint64 prime = 0x100000001b3ull;
    quint64 a = 0xcbf29ce484222325ull;
    quint64 b = 0x84222325cbf29ce4ull;
    for (const char c : bytes) {
        // The step through quint8 keeps bytes above 127 from being sign-extended where char is
        // signed.
        const auto byte = quint64(quint8(c));
        a = (a ^ byte) * prime;
        b = (b * prime) ^ byte;
    }
    QByteArray raw(16, '\0');
    for (int i = 0; i < 8; ++i) {
        // Writes the highest byte first, the first value into bytes 0 to 7 and the second into 8
        // to 15, whatever the byte order of the machine.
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
    // Shares are held as fractions and shown as percentages, so 0.25 becomes a target of 25. The
    // line count is widened to double so that all goals fit one type. The order here is the order
    // of the resulting rows.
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
        // An absent goal gives no row, whereas a goal of 0 does.
        if (!goal.target)
            continue;
        Measurable m;
        const QString metric = QString::fromLatin1(goal.metric);
        // The id comes from team and metric, not from title or target, so it survives a change of
        // either. The organisation has nothing before the bar: "|cycleTime" against
        // "core|cycleTime" for a team "core".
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
    // The organisation's rows come before those of the teams and carry no team.
    appendFromTargets(out, goals.org, std::nullopt);
    // QMap iterates its keys in ascending order, as the starter scorecard wants its teams.
    for (auto it = goals.teams.cbegin(); it != goals.teams.cend(); ++it)
        appendFromTargets(out, it.value(), it.key());
    return out;
}

} // namespace scorecard

// --- Investments ---------------------------------------------------------------------------------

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
        // Ids are drawn at random on every call, so two sets of defaults have the same texts but
        // different ids.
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
            // Each condition gets a rule of its own, so "New things" ends up with two rules of one
            // condition rather than one rule with both.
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
