#pragma once

#include "foundation/Describe.h"
#include "issues/IssueReference.h"

#include <QHashFunctions>
#include <QString>

//! A pull request or an issue known by everything needed to show it, also outside the snapshot.
struct ItemReference
{
    QString org;
    QString id;
    qint64 number = 0;
    QString title;
    QString repo;
    QString url;

    //! "owner/repo#12": what item windows are keyed by.
    QString key() const { return repo + u'#' + QString::number(number); }
    //! The same as key(): how breadcrumbs name it.
    QString label() const { return key(); }

    friend bool operator==(const ItemReference &, const ItemReference &) = default;
};
using PullRequestReference = ItemReference;
inline size_t qHash(const ItemReference &reference, size_t seed = 0)
{
    return qHashMulti(seed, reference.org, reference.id, reference.number, reference.title, reference.repo,
                      reference.url);
}

//! A pull request by reference: it opens beside the pages like one of the snapshot.
struct PullRequestReferenceSelection
{
    ItemReference reference;

    static constexpr bool opensInDrawer = true;
    QString describe() const { return describeAs(QStringLiteral("Pull request"), reference.key()); }

    friend bool operator==(const PullRequestReferenceSelection &, const PullRequestReferenceSelection &) = default;
    friend size_t qHash(const PullRequestReferenceSelection &selection, size_t seed = 0)
    {
        return qHash(selection.reference, seed);
    }
};

//! An issue by reference.
struct IssueReferenceSelection
{
    IssueReference reference;

    static constexpr bool opensInDrawer = true;
    QString describe() const { return describeAs(QStringLiteral("Issue"), reference.displayText()); }

    friend bool operator==(const IssueReferenceSelection &, const IssueReferenceSelection &) = default;
    friend size_t qHash(const IssueReferenceSelection &selection, size_t seed = 0)
    {
        return qHash(selection.reference, seed);
    }
};
