#pragma once

#include "foundation/Json.h"
#include "org/OrgConfigJson.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

//! One test of an investment rule. `field` and `op` are kept as their stored texts.
struct InvestmentCondition
{
    QUuid id;
    QString field;
    std::optional<QString> projectField;
    QString op;
    QString value;

    friend bool operator==(const InvestmentCondition &, const InvestmentCondition &) = default;
};

//! A rule holds when all its conditions hold.
struct InvestmentRule
{
    QUuid id;
    QList<InvestmentCondition> conditions;

    friend bool operator==(const InvestmentRule &, const InvestmentRule &) = default;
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
};

//! The investment categories of an organisation, the categories chosen by hand per issue, and how
//! categories are tracked on GitHub.
struct InvestmentConfig
{
    QList<InvestmentCategory> categories;
    //! Issue id → the id of the category chosen by hand.
    QMap<QString, QUuid> manual;
    //! Kept as stored until the investments feature reads it; none means no tracking.
    std::optional<json::RawJson> tracking;

    //! The four starter categories, with new ids at every call.
    static QList<InvestmentCategory> defaultCategories();
    //! The configuration an organisation without one works with.
    static InvestmentConfig defaultConfig();

    friend bool operator==(const InvestmentConfig &, const InvestmentConfig &) = default;
};
void fromJson(const json::Value &v, InvestmentCondition &out);
void toJson(json::Writer &w, const InvestmentCondition &condition);
void fromJson(const json::Value &v, InvestmentRule &out);
void toJson(json::Writer &w, const InvestmentRule &rule);
void fromJson(const json::Value &v, InvestmentCategory &out);
void toJson(json::Writer &w, const InvestmentCategory &category);
void fromJson(const json::Value &v, InvestmentConfig &out);
void toJson(json::Writer &w, const InvestmentConfig &config);
