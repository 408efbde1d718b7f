// The page stack's pages of the snapshot's items: people, issues, pull requests and repositories open
// their columns, what the snapshot does not hold says so, and without the item stores a page says
// it cannot be shown.
#include "platform/Preferences.h"
#include "app/DetailPages.h"

#include "FakeDetailFetch.h"
#include "SnapshotSamples.h"
#include "details/DetailColumns.h"
#include "details/PersonColumn.h"
#include "github/AuthStore.h"
#include "support/QtPrinters.h"
#include "ui/AvatarCache.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

class DetailPagesTest : public testing::Test
{
protected:
    detailpages::Context context(bool withStores = true)
    {
        return detailpages::Context{QStringLiteral("acme"), &m_snapshot,
                                    [this](const DetailSelection &s) { m_navigated.append(s); },
                                    withStores ? &m_store : nullptr, withStores ? &m_avatars : nullptr,
                                    withStores ? &m_preferences : nullptr};
    }

    const OrgSnapshot m_snapshot = sampleSnapshot();
    Preferences m_preferences;
    AuthStore m_auth { m_preferences };
    AvatarCache m_avatars;
    FakeDetailFetch m_github;
    DetailStore m_store{m_auth, DetailStore::Dependencies{m_github.fetch(), DetailStore::defaultDependencies().writeCache}};
    QList<DetailSelection> m_navigated;
    QWidget m_parent;
};

TEST_F(DetailPagesTest, ItemsOfTheSnapshotOpenTheirColumns)
{
    QWidget *issue = detailpages::make(IssueSelection{QStringLiteral("I_1")}, context(), &m_parent);
    EXPECT_NE(qobject_cast<IssueColumn *>(issue), nullptr);
    EXPECT_EQ(issue->objectName(), QStringLiteral("detailPage"));
    QWidget *pull = detailpages::make(PullRequestSelection{QStringLiteral("PR_M")}, context(), &m_parent);
    EXPECT_NE(qobject_cast<PullRequestColumn *>(pull), nullptr) << "merged pull requests too";
    QWidget *repository = detailpages::make(RepositorySelection{QStringLiteral("acme/web")}, context(), &m_parent);
    EXPECT_NE(qobject_cast<RepositoryColumn *>(repository), nullptr);
    EXPECT_EQ(repository->property("selectionTitle").toString(), QStringLiteral("web"));
    QWidget *person = detailpages::make(PersonSelection{QStringLiteral("bo")}, context(), &m_parent);
    EXPECT_NE(qobject_cast<PersonColumn *>(person), nullptr);
    EXPECT_EQ(person->objectName(), QStringLiteral("detailPage"));

    // Choosing a row opens the next page through the page's own action.
    auto *column = qobject_cast<IssueColumn *>(issue);
    column->linkedPullRequests()->activate(column->linkedPullRequests()->model()->index(2));
    EXPECT_EQ(m_navigated, QList<DetailSelection>{PullRequestSelection{QStringLiteral("PR_2")}});
}

TEST_F(DetailPagesTest, WhatTheSnapshotDoesNotHoldOrCannotBeDrawnSaysSo)
{
    for (const DetailSelection &selection : {DetailSelection{IssueSelection{QStringLiteral("I_missing")}},
                                             DetailSelection{PullRequestSelection{QStringLiteral("PR_X")}},
                                             DetailSelection{RepositorySelection{QStringLiteral("acme/none")}},
                                             DetailSelection{PersonSelection{QStringLiteral("stranger")}}}) {
        QWidget *page = detailpages::make(selection, context(), &m_parent);
        EXPECT_EQ(page->objectName(), QStringLiteral("placeholder"));
        EXPECT_EQ(page->property("selectionTitle").toString(), detailpages::notFoundTitle);
    }
    QWidget *page = detailpages::make(IssueSelection{QStringLiteral("I_1")}, context(false), &m_parent);
    EXPECT_EQ(page->objectName(), QStringLiteral("placeholder"));
    EXPECT_EQ(page->property("selectionTitle").toString(), detailpages::unavailableTitle);
}

} // namespace
