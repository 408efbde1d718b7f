#pragma once

#include "foundation/Describe.h"

#include <QHashFunctions>
#include <QString>

// What the organisation's snapshot opens as a detail page. Each value is compared and hashed by its
// own fields, says what it is (describe(), for placeholders and logs) and whether it opens in the
// drawer beside the pages rather than on the page stack.

//! A person, by login.
struct PersonSelection
{
    QString login;

    static constexpr bool opensInDrawer = false;
    QString describe() const { return describeAs(QStringLiteral("Person"), login); }

    friend bool operator==(const PersonSelection &, const PersonSelection &) = default;
    friend size_t qHash(const PersonSelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.login);
    }
};

//! A pull request of the snapshot, by node id.
struct PullRequestSelection
{
    QString id;

    static constexpr bool opensInDrawer = true;
    QString describe() const { return describeAs(QStringLiteral("Pull request"), id); }

    friend bool operator==(const PullRequestSelection &, const PullRequestSelection &) = default;
    friend size_t qHash(const PullRequestSelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.id);
    }
};

//! An issue of the snapshot, by node id.
struct IssueSelection
{
    QString id;

    static constexpr bool opensInDrawer = true;
    QString describe() const { return describeAs(QStringLiteral("Issue"), id); }

    friend bool operator==(const IssueSelection &, const IssueSelection &) = default;
    friend size_t qHash(const IssueSelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.id);
    }
};

//! A repository, by full name ("owner/name").
struct RepositorySelection
{
    QString name;

    static constexpr bool opensInDrawer = false;
    QString describe() const { return describeAs(QStringLiteral("Repository"), name); }

    friend bool operator==(const RepositorySelection &, const RepositorySelection &) = default;
    friend size_t qHash(const RepositorySelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.name);
    }
};
