#include "investments/InvestmentSettings.h"

#include "investments/InvestmentResolution.h"

#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"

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

namespace investments {

void registerSlices(OrgConfigSlices &slices)
{
    slices.add<InvestmentSettings>({.place = 10,
                                    .file = QStringLiteral(".dovrin/investments.json"),
                                    .label = QStringLiteral("investment categories"),
                                    .seed = [] { return InvestmentSettings{InvestmentConfig::defaultConfig()}; }});
}

void update(OrgConfigStore &configs, const QString &org, const std::function<void(InvestmentConfig &)> &change)
{
    configs.updateSlice<InvestmentSettings>(org, [&change](InvestmentSettings &c) {
        // The starter categories of this run, so that a category opened before anything was stored
        // is the one changed.
        InvestmentConfig investments = effectiveConfig(c.investments);
        change(investments);
        c.investments = investments;
    });
}

void clearManualCategories(OrgConfigStore &configs, const QString &org)
{
    configs.updateSlice<InvestmentSettings>(org, [](InvestmentSettings &c) {
        InvestmentConfig investments = effectiveConfig(c.investments);
        investments.manual.clear();
        c.investments = investments;
    });
}

} // namespace investments

namespace {

constexpr std::string_view trackingKinds[] = {"dovrin", "labels", "projectField"};

} // namespace

void fromJson(const json::Value &v, InvestmentTracking &out)
{
    if (!v.isObject())
        v.fail(QStringLiteral("expected an object"));
    int found = 0;
    std::size_t which = 0;
    for (std::size_t i = 0; i < std::size(trackingKinds); ++i) {
        if (v.contains(trackingKinds[i])) {
            ++found;
            which = i;
        }
    }
    if (found != 1)
        v.fail(QStringLiteral("Invalid number of keys found, expected one."));
    const json::Value member = v[trackingKinds[which]];
    try {
        if (!member.isObject())
            member.fail(QStringLiteral("expected an object"));
        out = InvestmentTracking{};
        out.kind = InvestmentTracking::Kind(which);
        if (out.kind == InvestmentTracking::Kind::ProjectField) {
            out.projectNumber = member.required<qint64>("projectNumber");
            // Configurations written before the board's title was kept lack it; they stay readable.
            out.projectTitle = member.optional<QString>("projectTitle").value_or(QString());
            out.field = member.required<QString>("field");
        }
    } catch (const json::DecodeError &error) {
        v.rethrowWithin(error, trackingKinds[which]);
    }
}

void toJson(json::Writer &w, const InvestmentTracking &tracking)
{
    w.beginObject();
    w.key(trackingKinds[std::size_t(tracking.kind)]);
    w.beginObject();
    if (tracking.kind == InvestmentTracking::Kind::ProjectField) {
        w.field("projectNumber", tracking.projectNumber);
        w.field("projectTitle", tracking.projectTitle);
        w.field("field", tracking.field);
    }
    w.endObject();
    w.endObject();
}

size_t qHash(const InvestmentTracking &tracking, size_t seed) noexcept
{
    const QtPrivate::QHashCombine combine;
    seed = combine(seed, int(tracking.kind));
    seed = combine(seed, tracking.projectNumber);
    seed = combine(seed, tracking.projectTitle);
    return combine(seed, tracking.field);
}

const InvestmentCategory *InvestmentConfig::category(const QUuid &id) const
{
    for (const InvestmentCategory &c : categories)
        if (c.id == id)
            return &c;
    return nullptr;
}

std::optional<int> InvestmentConfig::freeSlot() const
{
    for (int slot = 0; slot < 8; ++slot)
        if (std::none_of(categories.cbegin(), categories.cend(),
                         [slot](const InvestmentCategory &c) { return c.slot == slot; }))
            return slot;
    return std::nullopt;
}
