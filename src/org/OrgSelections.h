#pragma once

#include "foundation/Describe.h"
#include "shell/DetailSelection.h"
#include "shell/PageTitles.h"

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
    QString title(const PageTitles &titles) const { return titles.personTitle(login); }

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
    QString title(const PageTitles &titles) const
    {
        if (const auto open = titles.pullRequests.constFind(id); open != titles.pullRequests.cend())
            return pagetitles::itemLabel(open->repo, open->number);
        if (const auto merged = titles.mergedPullRequests.constFind(id); merged != titles.mergedPullRequests.cend())
            return pagetitles::itemLabel(merged->repo, merged->number);
        return QStringLiteral("Pull request");
    }
    //! Its own window, once its key is resolved.
    static std::optional<OwnWindow> ownWindow() { return OwnWindow{OwnWindow::Kind::PullRequest, std::nullopt}; }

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
    QString title(const PageTitles &titles) const
    {
        if (const auto found = titles.issues.constFind(id); found != titles.issues.cend())
            return pagetitles::itemLabel(found->repo, found->number);
        return QStringLiteral("Issue");
    }
    //! Its own window, once its key is resolved.
    static std::optional<OwnWindow> ownWindow() { return OwnWindow{OwnWindow::Kind::Issue, std::nullopt}; }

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
    QString title(const PageTitles &) const { return pagetitles::lastPiece(name); }

    friend bool operator==(const RepositorySelection &, const RepositorySelection &) = default;
    friend size_t qHash(const RepositorySelection &selection, size_t seed = 0)
    {
        return qHashMulti(seed, selection.name);
    }
};
