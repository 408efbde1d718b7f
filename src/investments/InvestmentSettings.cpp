#include "investments/InvestmentSettings.h"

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
        InvestmentConfig investments = c.investments ? *c.investments : InvestmentConfig::defaultConfig();
        change(investments);
        c.investments = investments;
    });
}

void clearManualCategories(OrgConfigStore &configs, const QString &org)
{
    configs.updateSlice<InvestmentSettings>(org, [](InvestmentSettings &c) {
        InvestmentConfig investments = c.investments ? *c.investments : InvestmentConfig::defaultConfig();
        investments.manual.clear();
        c.investments = investments;
    });
}

} // namespace investments
