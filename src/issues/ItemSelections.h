#pragma once

#include "foundation/Describe.h"
#include "shell/DetailSelection.h"
#include "shell/PageTitles.h"
#include "issues/IssueReference.h"

#include <QHashFunctions>
#include <QString>

//! A pull request outside the snapshot is named by the same six fields as an issue.
using PullRequestReference = IssueReference;

//! A pull request by reference: it opens beside the pages like one of the snapshot.
struct PullRequestReferenceSelection
{
    PullRequestReference reference;

    static constexpr bool opensInDrawer = true;
    QString describe() const { return describeAs(QStringLiteral("Pull request"), reference.displayText()); }
    QString title(const PageTitles &) const { return reference.displayText(); }
    std::optional<OwnWindow> ownWindow() const
    {
        return OwnWindow{OwnWindow::Kind::PullRequest, reference.displayText()};
    }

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
    QString title(const PageTitles &) const { return reference.displayText(); }
    std::optional<OwnWindow> ownWindow() const { return OwnWindow{OwnWindow::Kind::Issue, reference.displayText()}; }

    friend bool operator==(const IssueReferenceSelection &, const IssueReferenceSelection &) = default;
    friend size_t qHash(const IssueReferenceSelection &selection, size_t seed = 0)
    {
        return qHash(selection.reference, seed);
    }
};
