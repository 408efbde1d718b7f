// Repository projects: the record's coding, the focus test and the editor's changes through the
// settings store.
#include "org/OrgConfigStore.h"
#include "support/FeatureSlices.h"
#include "org/RepoProject.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <memory>

namespace {

const QString acme = QStringLiteral("acme");

// The result holds a set even when the list is empty, so focusOf({}) is a focus on nothing. That
// is a different case from std::nullopt, which means no focus at all.
std::optional<NameSet> focusOf(std::initializer_list<QString> repos)
{
    return NameSet(repos);
}

} // namespace

// A repository is left out when it is in the excluded set, or when a focus is present and lacks
// it. Each row names the one combination it covers, so a failure points at the rule that changed.
TEST(RepoProjectFocus, ExcludedOrOutsideTheFocusIsLeftOut)
{
    const NameSet excluded { "org/old" };
    struct Case
    {
        const char *name;
        const char *repo;
        std::optional<NameSet> focus;
        bool excluded;
    };
    // The first row shows which rule wins: "org/old" is in the focus but also in the excluded set,
    // and it is still left out. The last row shows that the owner is part of the name, so "api"
    // does not match "org/api".
    const Case cases[] = {
        { "excluded and focused", "org/old", focusOf({ "org/old", "org/api" }), true },
        { "focused, not excluded", "org/api", focusOf({ "org/api" }), false },
        { "no focus: only exclusions count", "org/api", std::nullopt, false },
        { "no focus, excluded", "org/old", std::nullopt, true },
        { "outside the focus", "org/web", focusOf({ "org/api" }), true },
        { "an empty focus leaves everything out", "org/api", focusOf({}), true },
        { "exclusion ignores case", "Org/OLD", std::nullopt, true },
        { "focus ignores case", "ORG/api", focusOf({ "org/API" }), false },
        { "a bare name is another repository", "api", focusOf({ "org/api" }), true },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(isRepoExcluded(QString::fromLatin1(test.repo), excluded, test.focus), test.excluded);
    }
}

TEST(RepoProjectCoding, AllThreeKeysAreRequiredAndOthersIgnored)
{
    // The id is written in lower case here and a fourth key is added. Encoding gives back the
    // upper-case id without braces and drops "colour", so unknown keys do not survive a round
    // trip.
    const RepoProject project = json::decode<RepoProject>(
        R"({"id": "0d4e9f3c-5b0e-4c8e-9a51-2f1f5b7c9e10", "name": "Web", "repos": ["acme/web", "acme/ui"], "colour": 3})");
    EXPECT_EQ(project.id, QUuid::fromString(QStringLiteral("0D4E9F3C-5B0E-4C8E-9A51-2F1F5B7C9E10")));
    EXPECT_EQ(project.repos, (QStringList { "acme/web", "acme/ui" }));
    EXPECT_EQ(json::encode(project),
        QByteArray(
            R"({"id":"0D4E9F3C-5B0E-4C8E-9A51-2F1F5B7C9E10","name":"Web","repos":["acme/web","acme/ui"]})"));

    // Each text breaks one rule: no repos, no id, a number as the name, and an id in braces. The
    // braced id matters because QUuid itself would parse that form, so the decoder has to be the
    // stricter of the two.
    for (const char *bad : { R"({"id": "0D4E9F3C-5B0E-4C8E-9A51-2F1F5B7C9E10", "name": "Web"})",
             R"({"name": "Web", "repos": []})",
             R"({"id": "0D4E9F3C-5B0E-4C8E-9A51-2F1F5B7C9E10", "name": 3, "repos": []})",
             R"({"id": "{0D4E9F3C-5B0E-4C8E-9A51-2F1F5B7C9E10}", "name": "Web", "repos": []})" }) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(json::decode<RepoProject>(QByteArray(bad)), json::DecodeError);
    }
    // One bad project fails the list that holds it.
    EXPECT_THROW(
        json::decode<QList<RepoProject>>(QByteArray(R"([{"name": "x", "repos": []}])")), json::DecodeError);
}

TEST(RepoProjectChanges, ListOperationsActOnTheFirstProjectWithTheId)
{
    QList<RepoProject> projects;
    const QUuid a = repoProjects::add(projects);
    const QUuid b = repoProjects::add(projects);
    ASSERT_EQ(projects.size(), 2);
    EXPECT_NE(a, b);
    EXPECT_EQ(projects[0].name, QStringLiteral("New project"));
    EXPECT_EQ(projects[1].name, QStringLiteral("New project"));

    // Adding compares names without regard to case and keeps the first spelling: "org/api" after
    // "Org/API" adds nothing. The check covers one project only, so b may hold the same
    // repository.
    repoProjects::addRepo(projects, a, QStringLiteral("Org/API"));
    repoProjects::addRepo(projects, a, QStringLiteral("org/api")); // the same repository
    repoProjects::addRepo(projects, a, QStringLiteral("org/web"));
    repoProjects::addRepo(projects, b, QStringLiteral("org/api")); // may sit in two projects
    EXPECT_EQ(projects[0].repos, (QStringList { "Org/API", "org/web" }));
    EXPECT_EQ(projects[1].repos, QStringList { "org/api" });

    // Candidates come back in the order given, minus those the project holds in any case.
    // "org/WEB" is dropped because "org/web" is there.
    EXPECT_EQ(repoProjects::offeredRepos(projects[0], { "org/api", "org/docs", "org/WEB", "org/ui" }),
        (QStringList { "org/docs", "org/ui" }));
    EXPECT_TRUE(repoProjects::offeredRepos(projects[1], { "ORG/API" }).isEmpty());

    // Removal ignores case too, so this takes out the entry stored as "Org/API".
    repoProjects::removeRepo(projects, a, QStringLiteral("org/api"));
    EXPECT_EQ(projects[0].repos, QStringList { "org/web" });

    repoProjects::rename(projects, a, QString());
    EXPECT_EQ(projects[0].name, QString());

    // An id that no project has must leave the list equal to this copy: no project is created and
    // nothing throws.
    const QList<RepoProject> before = projects;
    const QUuid gone = QUuid::createUuid();
    repoProjects::rename(projects, gone, QStringLiteral("x"));
    repoProjects::addRepo(projects, gone, QStringLiteral("org/x"));
    repoProjects::remove(projects, gone);
    EXPECT_EQ(projects, before);

    repoProjects::remove(projects, a);
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects[0].id, b);
}

TEST(RepoProjectChanges, ChipsShowTheRepositoryName)
{
    // The label is the last part that is not empty, so a trailing slash does not give an empty
    // chip, and a name without a slash is shown whole.
    EXPECT_EQ(repoProjects::chipLabel(QStringLiteral("acme/web")), QStringLiteral("web"));
    EXPECT_EQ(repoProjects::chipLabel(QStringLiteral("web")), QStringLiteral("web"));
    EXPECT_EQ(repoProjects::chipLabel(QStringLiteral("acme/web/")), QStringLiteral("web"));
    EXPECT_EQ(repoProjects::chipLabel(QString()), QString());
}

TEST(RepoProjectStore, EditsAreSavedAndRemovingTheFocusedProjectClearsTheFocus)
{
    // The store is built on the two objects before it. Locals are destroyed in reverse order, so
    // the store goes first and they outlive it.
    Preferences preferences;
    UserDatabase database(preferences);
    OrgConfigStore store(database, preferences);
    store.addSlices(registerFeatureSlices);
    const QUuid web = store.addRepoProject(acme);
    const QUuid api = store.addRepoProject(acme);
    store.renameRepoProject(acme, web, QStringLiteral("Web"));
    store.addRepoToProject(acme, web, QStringLiteral("acme/web"));
    store.addRepoToProject(acme, api, QStringLiteral("acme/api"));

    // The spy starts after the setup edits, so it counts just the next two calls. Both leave the
    // record as it was, one through a name differing only in case, and so must not signal.
    QSignalSpy changed(&store, &OrgConfigStore::configChanged);
    store.addRepoToProject(acme, web, QStringLiteral("ACME/Web"));
    store.renameRepoProject(acme, web, QStringLiteral("Web"));
    EXPECT_EQ(changed.count(), 0);

    // Here the project comes before the organisation, the reverse of the other calls. The focus is
    // on api, so removing web keeps it and removing api clears it. With no project left, the
    // organisation has no entry in configs() either.
    store.setFocus(api, acme);
    store.removeRepoProject(acme, web);
    EXPECT_EQ(store.focus().value(acme), api);
    store.removeRepoProject(acme, api);
    EXPECT_FALSE(store.focus().contains(acme));
    EXPECT_FALSE(store.config(acme).focusRepos);
    EXPECT_TRUE(store.configs().isEmpty());

    const QUuid kept = store.addRepoProject(acme);
    store.addRepoToProject(acme, kept, QStringLiteral("acme/docs"));
    // The stored text is read from the database and decoded with the store's own slices, so the
    // comparison covers what was written and not what the store holds in memory.
    const OrgConfig reread = store.slices().decode(database.loadOrgConfigs<json::RawJson>().value(acme).text);
    const QList<RepoProject> &projects = reread.get<RepoProjectSettings>().repoProjects;
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects[0], (RepoProject { kept, QStringLiteral("New project"), { "acme/docs" } }));
}
