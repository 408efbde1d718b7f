// A new harness: the fifteen starter files, names that may be used, and the creation through the
// simulated GitHub (the POST, the settings, the layout commit and its retries, a taken name).
#include "harness/HarnessCreation.h"
#include "harness/HarnessAuthoring.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "harness/HarnessSettings.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigSlices.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "support/FeatureSlices.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace {

// This runs without the simulator: starterLayout turns an organisation, a harness name and a list
// of repositories into a map from path to file text.
TEST(HarnessCreation, TheStarterLayout)
{
    // The second repository has no owner on purpose. The clone line uses each name as given, while
    // the table in CLAUDE.md keeps the part after the slash, so acme/app becomes app and web stays
    // web.
    const QMap<QString, QString> layout = harnesscreation::starterLayout(
        u"acme"_qs, u"acme/harness"_qs, {u"acme/app"_qs, u"web"_qs});
    EXPECT_EQ(layout.size(), 15);
    // QMap yields its keys sorted by character code: dots first, then capitals, then small
    // letters. A new starter file has to be put at its sorted place here, and the count above
    // raised.
    EXPECT_EQ(layout.keys(), (QStringList{u".dovrin/README.md"_qs, u".gitignore"_qs, u"CLAUDE.md"_qs, u"README.md"_qs,
                                          u"STANDARDS.md"_qs, u"findings/README.md"_qs, u"findings/_template.md"_qs,
                                          u"plans/_template.md"_qs, u"projects/.gitkeep"_qs, u"prompts/README.md"_qs,
                                          u"prompts/_template.md"_qs, u"requirements/README.md"_qs,
                                          u"requirements/_template.md"_qs, u"sessions/README.md"_qs, u"skills/README.md"_qs}));
    EXPECT_TRUE(layout.value(u"projects/.gitkeep"_qs).isEmpty());
    EXPECT_TRUE(layout.value(u"README.md"_qs).startsWith(u"# acme/harness\n\nacme's harness"_qs));
    EXPECT_TRUE(layout.value(u"README.md"_qs).contains(u"cd projects\ngit clone https://github.com/acme/app\ngit clone https://github.com/web\n```"_qs));
    EXPECT_TRUE(layout.value(u"CLAUDE.md"_qs).contains(u"| app | `projects/app` | `projects/app/CLAUDE.md` |\n| web | `projects/web`"_qs));
    // No file may contain the character U+27E6, and each file with text ends in a newline. The
    // .gitkeep file is empty and so has no last character to check.
    for (auto it = layout.cbegin(); it != layout.cend(); ++it) {
        EXPECT_FALSE(it.value().contains(u'\u27e6')) << it.key().toStdString();
        if (!it.value().isEmpty()) {
            EXPECT_TRUE(it.value().endsWith(u'\n')) << it.key().toStdString();
        }
    }
    // With no repositories the layout keeps its shape: one row and one clone line with {name}
    // stand where the real ones would go.
    const QMap<QString, QString> none = harnesscreation::starterLayout(u"acme"_qs, u"acme/h"_qs, {});
    EXPECT_TRUE(none.value(u"README.md"_qs).contains(u"git clone https://github.com/acme/{name}\n"_qs));
    EXPECT_TRUE(none.value(u"CLAUDE.md"_qs).contains(u"| {name} | `projects/{name}` | `projects/{name}/CLAUDE.md` |"_qs));

    // Hyphens, dots and underscores pass. A slash must fail because the name is joined to the
    // organisation, and a/b would give acme/a/b.
    const std::vector<std::pair<QString, bool>> names{{u"team-harness"_qs, true}, {u"a.b_c"_qs, true}, {QString(), false},
                                                      {u"with space"_qs, false}, {u"caf\u00e9"_qs, false}, {u"a/b"_qs, false}};
    for (const auto &[name, valid] : names)
        EXPECT_EQ(harnesscreation::isValidName(name), valid) << name.toStdString();
}

// Joins the simulated GitHub of SimTest to a fresh set of stores. The token is set before the
// HarnessStore is made, and the tests hand the same m_auth, m_store and m_configs to create, so
// what it commits and what it records can both be checked.
class HarnessCreationSimTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A fatal failure in the base SetUp ends that function alone, so without this check the
        // set-up would go on with a simulator or token that may not be ready.
        if (HasFatalFailure())
            return;
        m_configs.addSlices(registerFeatureSlices);
        m_auth.setToken(m_token);
        m_store = std::make_unique<HarnessStore>(m_auth);
    }

    // otherFor is left at its default, which makes the new harness the organisation's own. A test
    // that wants it among the others sets an empty list.
    harnesscreation::Request request(const QString &name) const
    {
        harnesscreation::Request r;
        r.org = u"acme"_qs;
        r.name = name;
        r.repos = {u"acme/app"_qs};
        return r;
    }

    // The order of these members matters: each is built from those above it, and destruction runs
    // in reverse, so the store goes before the AuthStore it was given.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    std::unique_ptr<HarnessStore> m_store;
    QList<std::chrono::milliseconds> m_waits;
    // Stands in for the real delay: it notes the length asked for and finishes at once, so retries
    // cost no time. The co_return is what makes the lambda a coroutine, and its captures live in
    // the closure, which must outlast each wait.
    harnesscreation::Wait m_wait = [this](std::chrono::milliseconds wait) -> QCoro::Task<> {
        m_waits.append(wait);
        co_return;
    };
};

TEST_F(HarnessCreationSimTest, MakesTheRepositoryRecordsItAndCommitsTheLayoutTryingAgain)
{
    // Eight random hex digits keep the name from being taken already, so that the clash further
    // down can come from the repeat alone.
    const QString name = u"h-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(8);
    // The first three commits fail; the fourth goes in.
    ASSERT_TRUE(m_sim.addFault({{u"status"_qs, 500}, {u"match"_qs, u"createCommitOnBranch"_qs}, {u"count"_qs, 3},
                                {u"token"_qs, m_token}}));
    QStringList said;
    const HarnessConfig made = async::runToCompletion(harnesscreation::create(
        *m_auth.api(), *m_store, m_configs, request(name), [&said](const QString &s) { said.append(s); }, m_wait));
    EXPECT_EQ(made.repo, u"acme/"_qs + name);
    // The commit is tried four times but announced once: retries add no progress messages.
    EXPECT_EQ(said, (QStringList{u"Creating acme/"_qs + name, u"Committing the layout"_qs}));
    // The wait grows by two seconds after each failure, and none follows the fourth try, which
    // succeeds.
    EXPECT_EQ(m_waits, (QList<std::chrono::milliseconds>{std::chrono::seconds(2), std::chrono::seconds(4), std::chrono::seconds(6)}));
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, u"acme"_qs);
    ASSERT_FALSE(harnesses.isEmpty());
    EXPECT_EQ(harnesses.first().repo, made.repo) << "with no otherFor it is the organisation's harness";

    // Reads the result back through the store: refresh builds the index, and the index's commit
    // fixes the version from which the texts are fetched.
    async::runToCompletion(m_store->refresh(u"acme"_qs, made, true));
    const auto index = m_store->index(u"acme"_qs, made);
    ASSERT_NE(index, nullptr);
    const QStringList paths{u"STANDARDS.md"_qs, u"README.md"_qs, u"projects/.gitkeep"_qs};
    const auto texts = async::runToCompletion(m_store->fetchTexts(made.repo, index->commit, paths));
    // The repositories must be the same as in request(), or the expected README would differ from
    // the committed one.
    const QMap<QString, QString> layout = harnesscreation::starterLayout(u"acme"_qs, made.repo, {u"acme/app"_qs});
    for (const QString &path : paths)
        EXPECT_EQ(texts.value(path), std::optional(layout.value(path))) << path.toStdString() << ": the layout at the head";

    // The same name again: GitHub's refusal, and nothing recorded twice.
    m_waits.clear();
    // create has to throw here. Without the ADD_FAILURE, a second creation that went through would
    // pass unnoticed.
    try {
        async::runToCompletion(harnesscreation::create(*m_auth.api(), *m_store, m_configs, request(name), {}, m_wait));
        ADD_FAILURE() << "a taken name was made";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().contains(u"Repository creation failed."_qs)) << error.message().toStdString();
    }
    EXPECT_EQ(harness::configured(m_configs, u"acme"_qs).size(), harnesses.size());
}

TEST_F(HarnessCreationSimTest, ALayoutThatNeverGoesInSaysTheRepositoryWasMade)
{
    const QString name = u"h-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(8);
    // One fault more than in the test above uses up all four tries, so create gives up instead of
    // recovering.
    ASSERT_TRUE(m_sim.addFault({{u"status"_qs, 500}, {u"match"_qs, u"createCommitOnBranch"_qs}, {u"count"_qs, 4},
                                {u"token"_qs, m_token}}));
    harnesscreation::Request other = request(name);
    // An empty list differs from leaving otherFor alone: the harness is appended to the others,
    // which is why the check below looks at the last entry and not the first.
    other.otherFor = QStringList();
    try {
        async::runToCompletion(harnesscreation::create(*m_auth.api(), *m_store, m_configs, other, {}, m_wait));
        ADD_FAILURE() << "the commit passed";
    } catch (const AppError &error) {
        EXPECT_TRUE(error.message().startsWith(u"Created acme/"_qs + name + u", but couldn't commit its layout: "_qs))
            << error.message().toStdString();
    }
    // Four tries have three gaps between them, so the last failure is not followed by a wait.
    EXPECT_EQ(m_waits.size(), 3);
    // The harness is recorded although its commit failed, so the repository that now exists can
    // still be found in the configuration.
    const QList<HarnessConfig> harnesses = harness::configured(m_configs, u"acme"_qs);
    ASSERT_FALSE(harnesses.isEmpty());
    EXPECT_EQ(harnesses.last().repo, u"acme/"_qs + name) << "an empty otherFor joins the other harnesses";
}

} // namespace

namespace {

// A new document never overwrites one already there: refused from the cached index, and from the
// head the commit builds on when the index has not seen the file (or there is none).
TEST_F(HarnessCreationSimTest, ANewDocumentNeverReplacesOneAlreadyThere)
{
    const QString name = u"h-"_qs + QUuid::createUuid().toString(QUuid::Id128).left(8);
    const HarnessConfig made = async::runToCompletion(
        harnesscreation::create(*m_auth.api(), *m_store, m_configs, request(name), {}, m_wait));
    // A finding's path is its date followed by the title in small letters with hyphens for spaces.
    const QString path = harnessauthoring::documentPath(HarnessKind::findings, u"Login times out"_qs, {}, QDate(2026, 3, 2));
    EXPECT_EQ(path, u"findings/2026-03-02-login-times-out.md"_qs);
    HarnessDocumentDraft draft;
    draft.kind = HarnessKind::findings;
    draft.title = u"Login times out"_qs;
    draft.summary = u"After 30 s"_qs;
    const QString message = harnessauthoring::commitMessage(draft.kind, draft.title);
    EXPECT_EQ(message, u"Dovrin: add the finding Login times out"_qs);

    // No index cached yet: the first commit goes in, the second is refused at the head.
    HarnessStore fresh(m_auth);
    async::runToCompletion(harnessauthoring::commitNewDocument(fresh, u"acme"_qs, made, path, message, draft.documentText()));
    // A separate store, so that nothing the first one may have cached from its own commit can be
    // behind the refusal.
    HarnessStore other(m_auth);
    try {
        async::runToCompletion(harnessauthoring::commitNewDocument(other, u"acme"_qs, made, path, message, u"other text"_qs));
        ADD_FAILURE() << "the document was replaced";
    } catch (const AppError &error) {
        EXPECT_EQ(error.message(), harnessauthoring::clashSentence(path));
    }
    // Reading the document back shows that the first text survived: had the other text gone in,
    // the title and summary below would not match.
    async::runToCompletion(fresh.refresh(u"acme"_qs, made, true));
    const auto index = fresh.index(u"acme"_qs, made);
    ASSERT_NE(index, nullptr);
    const HarnessDocument *document = index->documentAtPath(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->title, u"Login times out"_qs);
    EXPECT_EQ(document->summary, u"After 30 s"_qs);
    // Nothing usable is left of the module "!!", so the literal <module> takes its place. The date
    // passed in does not appear in a requirement's path.
    EXPECT_EQ(harnessauthoring::documentPath(HarnessKind::requirements, u"Tax"_qs, u"!!"_qs, QDate(2026, 3, 2)),
              u"requirements/<module>/tax.md"_qs);
}

} // namespace
