/*
 * Supplies the starter investment categories, ties them to the organisation settings and
 * translates the tracking choice to and from JSON. Edits go through update(), which first asks
 * readProblem() whether the stored settings or the team file failed to read, then changes a copy
 * of the configuration in force and stores it whole. The JSON functions share one table of key
 * names, indexed by the tracking kind. The category and slot lookups at the end work on the
 * configuration's own list.
 */
#include "investments/InvestmentSettings.h"

#include "investments/InvestmentResolution.h"

#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"

QList<InvestmentCategory> InvestmentConfig::defaultCategories()
{
    struct Condition
    {
        const char *ruleId;
        const char *conditionId;
        const char *field;
        const char *value;
    };
    // A starter with two entries in `rules` gets two rules, and either is enough: an issue
    // labelled "bug" and an issue of type "Bug" both land in "Keeping the lights on".
    struct Starter
    {
        const char *id;
        const char *name;
        const char *details;
        std::initializer_list<Condition> rules; // one condition per rule
    };
    // Fixed ids: a choice recorded against a starter category, before or after the categories are
    // stored, must find it again in every run, and a starter rule or condition stays the same one.
    const Starter starters[] = {
        { "fd5260ee-08d2-48c9-a39a-1ac59df927d7", "New things", "New products, features and integrations.",
            { { "3cd69f0e-17f2-4601-a34f-fcb905637d10", "e6b9eb6a-2cb3-4df9-b837-8fdd32589dd7", "label",
                  "^(feature|new feature|enhancement request)$" },
              { "1aa637be-5d59-4948-a71e-b546b6e7df22", "2c4be806-102d-46f0-ae71-89cb91bfb743", "issueType", "Feature" } } },
        { "fe22092f-305a-438a-aa12-c264c86182a4", "Improving things",
            "Making existing features better: performance, reliability, security, refactoring.",
            { { "a95a61a0-5589-4518-8bcc-1d16dd9512ec", "3a078b4f-d950-470d-acdf-ae4c8bbfde6b", "label",
                "^(enhancement|improvement|refactor|performance|security|tech debt)$" } } },
        { "21a75fab-585a-45c1-8ae4-7489ca259f32", "Keeping the lights on", "Bugs, incidents, dependency updates and other upkeep.",
            { { "cc52cbb0-786c-4c98-97c8-d5eb50190aa6", "5f0d9d3e-1e20-4b97-819b-a2f284a0ca0f", "label",
                  "^(bug|incident|hotfix|dependencies|security fix)$" },
              { "d43de5ab-9c53-4183-898d-9441a79dd222", "8a3e29f7-b27b-426d-93a8-a3b279cbafd5", "issueType", "Bug" } } },
        { "a5a57571-4275-421e-870b-d07c5d86de24", "Productivity", "Developer tooling, CI, tests, docs and build.",
            { { "ae54e2c7-8170-48fa-8a6c-f3977b88859a", "bb4ddd64-fbe6-45a5-829f-65195d204e16", "label",
                "^(ci|build|tooling|devex|documentation|tests?)$" } } },
    };
    // List order decides ties, because the first category with a fulfilled rule wins: an issue
    // labelled both "feature" and "bug" becomes "New things". The ^ and $ anchors keep the
    // patterns apart, so "security fix" does not also match the "security" of "Improving things".
    QList<InvestmentCategory> out;
    int slot = 0;
    for (const Starter &starter : starters) {
        InvestmentCategory category;
        category.id = QUuid::fromString(QLatin1String(starter.id));
        category.name = QString::fromUtf8(starter.name);
        category.details = QString::fromUtf8(starter.details);
        // The four starters take slots 0 to 3, so freeSlot() on an untouched default configuration
        // answers 4.
        category.slot = slot++;
        for (const Condition &c : starter.rules) {
            InvestmentCondition condition;
            condition.id = QUuid::fromString(QLatin1String(c.conditionId));
            condition.field = QString::fromLatin1(c.field);
            // A label is matched by pattern; an issue type by its exact name.
            condition.op = condition.field == QLatin1String("label") ? QStringLiteral("matches")
                                                                     : QStringLiteral("isEqual");
            condition.value = QString::fromUtf8(c.value);
            category.rules.append(InvestmentRule { QUuid::fromString(QLatin1String(c.ruleId)), { condition } });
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

namespace {

// Registration and the problem check must name the same path, or a broken team file would go
// unnoticed and be saved over.
const QString teamFile = QStringLiteral(".dovrin/investments.json");

} // namespace

void registerSlices(OrgConfigSlices &slices)
{
    // The seed is a function, so the starter configuration is built when it is called and not at
    // registration.
    slices.add<InvestmentSettings>({.place = 10,
                                    .file = teamFile,
                                    .label = QStringLiteral("investment categories"),
                                    .seed = [] { return InvestmentSettings{InvestmentConfig::defaultConfig()}; }});
}

std::optional<QString> readProblem(const OrgConfigStore &configs, const QString &org)
{
    // An empty string means the stored settings read well. Their failure is reported ahead of the
    // team file's, so a caller sees one problem at a time.
    if (const QString failure = configs.readFailure(org); !failure.isEmpty())
        return failure;
    if (const std::optional<QString> problem = configs.teamFileProblem(org, teamFile))
        return QStringLiteral("The team's ") + teamFile + QStringLiteral(" could not be read (") + *problem
               + QStringLiteral("). The starter categories serve until it is mended, and nothing is saved over it.");
    return std::nullopt;
}

bool update(OrgConfigStore &configs, const QString &org, const std::function<void(InvestmentConfig &)> &change)
{
    // Saving now would put the starter categories over the team's own.
    if (readProblem(configs, org))
        return false;
    return configs.updateSlice<InvestmentSettings>(org, [&change](InvestmentSettings &c) {
        // The starter categories of this run, so that a category opened before anything was stored
        // is the one changed.
        InvestmentConfig investments = effectiveConfig(c.investments);
        change(investments);
        // The whole configuration is stored, not just the difference: the first edit of an
        // organisation also writes down the starter categories it was based on.
        c.investments = investments;
    });
}

bool clearManualCategories(OrgConfigStore &configs, const QString &org)
{
    return update(configs, org, [](InvestmentConfig &c) { c.manual.clear(); });
}

} // namespace investments

namespace {

// The order must follow InvestmentTracking::Kind, since fromJson() casts an index to a kind and
// toJson() casts back. Reordering one alone would make stored settings read as another kind.
constexpr std::string_view trackingKinds[] = {"dovrin", "labels", "projectField"};

} // namespace

// The kind is the name of the single known key: {"labels": {}} gives found = 1 and which = 1,
// hence Kind(1). With both "dovrin" and "labels" found is 2 and decoding fails, as it does with
// neither. Unknown keys are not counted.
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
        // Starting afresh keeps a board number, title or field already in `out` from surviving
        // under another kind.
        out = InvestmentTracking{};
        out.kind = InvestmentTracking::Kind(which);
        if (out.kind == InvestmentTracking::Kind::ProjectField) {
            out.projectNumber = member.required<qint64>("projectNumber");
            // Configurations written before the board's title was kept lack it; they stay readable.
            out.projectTitle = member.optional<QString>("projectTitle").value_or(QString());
            out.field = member.required<QString>("field");
        }
    } catch (const json::DecodeError &error) {
        // Errors from inside the member are passed on with its key, so that the reported path
        // leads to the nested value.
        v.rethrowWithin(error, trackingKinds[which]);
    }
}

// Label tracking comes out as {"labels": {}}; the empty inner object has to be written because
// fromJson() insists on an object there.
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

// Covers the same four values that the JSON form keeps. A field that equality ignores must not be
// mixed in, or equal trackings could hash differently.
size_t qHash(const InvestmentTracking &tracking, size_t seed) noexcept
{
    const QtPrivate::QHashCombine combine;
    seed = combine(seed, int(tracking.kind));
    seed = combine(seed, tracking.projectNumber);
    seed = combine(seed, tracking.projectTitle);
    return combine(seed, tracking.field);
}

// The pointer leads into `categories` and holds until that list is changed or destroyed. Null
// means that no category has the id.
const InvestmentCategory *InvestmentConfig::category(const QUuid &id) const
{
    for (const InvestmentCategory &c : categories)
        if (c.id == id)
            return &c;
    return nullptr;
}

// Gives the lowest slot from 0 to 7 that no category uses: with 0, 1 and 3 taken it is 2. With all
// eight taken there is none, which callers must handle.
std::optional<int> InvestmentConfig::freeSlot() const
{
    for (int slot = 0; slot < 8; ++slot)
        if (std::none_of(categories.cbegin(), categories.cend(),
                         [slot](const InvestmentCategory &c) { return c.slot == slot; }))
            return slot;
    return std::nullopt;
}
