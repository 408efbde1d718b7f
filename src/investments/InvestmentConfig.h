#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

//! The stored texts of an investment condition's enumerations.
namespace investment {
inline constexpr std::string_view fields[] = {"label",  "title",     "branch",    "repository",
                                              "author", "issueType", "milestone", "projectField"};
inline constexpr std::string_view operations[] = {"isEqual", "contains", "startsWith", "matches"};
} // namespace investment

//! One test of an investment rule. `field` and `op` are kept as their stored texts.
struct InvestmentCondition
{
    QUuid id;
    QString field;
    std::optional<QString> projectField;
    QString op;
    QString value;

    friend bool operator==(const InvestmentCondition &, const InvestmentCondition &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &InvestmentCondition::id, json::uuidText),
        json::field("field", &InvestmentCondition::field, json::oneOf(investment::fields)),
        json::optional("projectField", &InvestmentCondition::projectField),
        json::field("op", &InvestmentCondition::op, json::oneOf(investment::operations)),
        json::field("value", &InvestmentCondition::value)};
};

//! A rule holds when all its conditions hold.
struct InvestmentRule
{
    QUuid id;
    QList<InvestmentCondition> conditions;

    friend bool operator==(const InvestmentRule &, const InvestmentRule &) = default;

    static constexpr auto fields = std::tuple{json::field("id", &InvestmentRule::id, json::uuidText),
                                              json::field("conditions", &InvestmentRule::conditions)};
};

struct InvestmentCategory
{
    QUuid id;
    QString name;
    QString details;
    int slot = 0;
    QList<InvestmentRule> rules;
    std::optional<QString> githubValue;
    std::optional<double> target;

    friend bool operator==(const InvestmentCategory &, const InvestmentCategory &) = default;

    static constexpr auto fields = std::tuple{
        json::field("id", &InvestmentCategory::id, json::uuidText),
        json::field("name", &InvestmentCategory::name),
        json::field("details", &InvestmentCategory::details),
        json::field("slot", &InvestmentCategory::slot),
        json::field("rules", &InvestmentCategory::rules),
        json::optional("githubValue", &InvestmentCategory::githubValue),
        json::optional("target", &InvestmentCategory::target)};
};

//! Where an organisation's categories live: chosen in Dovrin, carried as GitHub labels, or carried as
//! the options of one single-select field of a board. Stored as an object with exactly one member
//! named after the kind; a board field's member holds the board's number, its title when chosen and
//! the field's name.
struct InvestmentTracking
{
    enum class Kind : quint8 { Dovrin, Labels, ProjectField };

    Kind kind = Kind::Dovrin;
    //! Only for a board field: the board's number within the organisation, its title as it was when
    //! chosen, and the field's name.
    qint64 projectNumber = 0;
    QString projectTitle;
    QString field;

    static InvestmentTracking dovrin() { return {}; }
    static InvestmentTracking labels() { return {Kind::Labels, 0, {}, {}}; }
    static InvestmentTracking projectFieldOf(qint64 number, QString title, QString field)
    {
        return {Kind::ProjectField, number, std::move(title), std::move(field)};
    }
    //! Labels or a board field: the category lives on GitHub.
    bool onGitHub() const { return kind != Kind::Dovrin; }

    friend bool operator==(const InvestmentTracking &, const InvestmentTracking &) = default;
};

//! Exactly one of "dovrin", "labels" and "projectField" (other members do not count), its value an
//! object; "Invalid number of keys found, expected one." otherwise.
void fromJson(const json::Value &v, InvestmentTracking &out);
void toJson(json::Writer &w, const InvestmentTracking &tracking);
size_t qHash(const InvestmentTracking &tracking, size_t seed = 0) noexcept;

//! The investment categories of an organisation, the categories chosen by hand per issue, and how
//! categories are tracked on GitHub.
struct InvestmentConfig
{
    QList<InvestmentCategory> categories;
    //! Issue id → the id of the category chosen by hand.
    QMap<QString, QUuid> manual;
    //! None: no choice was made, which behaves as in-app tracking.
    std::optional<InvestmentTracking> tracking;

    //! The first category with that id.
    const InvestmentCategory *category(const QUuid &id) const;
    //! The lowest of the eight chart slots no category uses; none when all are taken.
    std::optional<int> freeSlot() const;
    //! The tracking in force: in-app when none was chosen.
    InvestmentTracking trackingOrDefault() const { return tracking.value_or(InvestmentTracking::dovrin()); }

    //! The four starter categories, with the same fixed ids at every call.
    static QList<InvestmentCategory> defaultCategories();
    //! The configuration an organisation without one works with.
    static InvestmentConfig defaultConfig();

    friend bool operator==(const InvestmentConfig &, const InvestmentConfig &) = default;

    static constexpr auto fields = std::tuple{
        json::field("categories", &InvestmentConfig::categories),
        json::field("manual", &InvestmentConfig::manual, json::each(json::uuidText)),
        json::optional("tracking", &InvestmentConfig::tracking)};
};

//! The investment categories and how they are tracked; a slice of the organisation's settings
//! (absent: InvestmentConfig::defaultConfig() serves).
struct InvestmentSettings
{
    std::optional<InvestmentConfig> investments;

    friend bool operator==(const InvestmentSettings &, const InvestmentSettings &) = default;

    static constexpr auto fields = std::tuple{json::optional("investments", &InvestmentSettings::investments)};
};
