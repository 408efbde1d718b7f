// The list models of the organisation settings page, without widgets: what each row says, that a
// toggle goes through the stores, and that a change reaches the views as the rows it touches
// rather than as a reset.
#include "org/SettingsPaneModels.h"

#include "SettingsViewsFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

using namespace settingsfixture;

namespace {

const QString acme = QStringLiteral("acme");

// Reads one role from every row in model order. A row without a value for the role gives an empty
// string, so a missing value and an empty one look the same here.
QStringList column(const QAbstractItemModel &model, int role)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row, 0).data(role).toString());
    return out;
}

// A missing value converts to 0, which equals Qt::Unchecked, so a row without a check state reads
// as not checked.
bool checked(const QAbstractItemModel &model, const QModelIndex &index)
{
    return model.data(index, Qt::CheckStateRole).toInt() == Qt::Checked;
}

//! The structural signals a model sent; a change of data alone leaves it empty.
class Structure final
{
public:
    // Counting starts here, so the object is made after the model has its first rows and before
    // the change under test.
    explicit Structure(QAbstractItemModel &model)
        : m_resets(&model, &QAbstractItemModel::modelReset)
        , m_removed(&model, &QAbstractItemModel::rowsRemoved)
        , m_inserted(&model, &QAbstractItemModel::rowsInserted)
        , m_changed(&model, &QAbstractItemModel::dataChanged)
    {
    }
    int resets() const { return int(m_resets.count()); }
    int removed() const { return int(m_removed.count()); }
    int inserted() const { return int(m_inserted.count()); }
    //! The rows of each dataChanged, as "first-last".
    QStringList changed() const
    {
        QStringList out;
        // The first two arguments of dataChanged are the top left and bottom right index. A change
        // of row 1 alone reads "1-1"; one signal for rows 0 to 2 would read "0-2".
        for (const QList<QVariant> &signal : m_changed)
            out.append(QStringLiteral("%1-%2")
                           .arg(signal.at(0).value<QModelIndex>().row())
                           .arg(signal.at(1).value<QModelIndex>().row()));
        return out;
    }

private:
    QSignalSpy m_resets;
    QSignalSpy m_removed;
    QSignalSpy m_inserted;
    QSignalSpy m_changed;
};

class SettingsPaneModelsTest : public StoresTest
{
protected:
    void SetUp() override
    {
        StoresTest::SetUp();
        OrgSnapshot snapshot = acmeSnapshot();
        // The first member is alice. She alone is given a picture here, so the tests can compare a
        // row that has one with a row that has none.
        snapshot.members[0].avatarUrl = QUrl(QStringLiteral("https://avatars.example/alice.png"));
        putSnapshot(snapshot);
    }

    // The models work on the fixture's own stores, so a test can change a store directly and watch
    // the model, or write through the model and look in the store.
    SettingsPaneSources sources() { return SettingsPaneSources { *m_configs, *m_orgs, *m_hidden, acme }; }
};

} // namespace

TEST_F(SettingsPaneModelsTest, RepositoryRowsSayWhatCountsAndToggleThroughTheStore)
{
    RepositoryRowsModel model(sources());
    // The tester checks the model's signals and indexes throughout the test, and in Fatal mode a
    // breach ends the run instead of adding a warning.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(column(model, settingsroles::Key), (QStringList { "Acme/API", "acme/web" }));
    EXPECT_EQ(column(model, Qt::DisplayRole), (QStringList { "Acme/API", "acme/web" }));
    EXPECT_EQ(column(model, settingsroles::Detail), (QStringList { "1 open PR", "2 open issues" }));
    EXPECT_EQ(model.excludedCount(), 0);
    // This plain index is used until the end of the test. That works because toggling changes data
    // only and no row moves, which the structure counts below confirm.
    const QModelIndex web = model.indexOf(QStringLiteral("acme/web"));
    EXPECT_TRUE(checked(model, web));
    EXPECT_TRUE(web.data(settingsroles::NeedsReview).toBool());
    EXPECT_TRUE(model.flags(web).testFlag(Qt::ItemIsUserCheckable));

    Structure structure(model);
    QSignalSpy counts(&model, &RepositoryRowsModel::excludedCountChanged);
    // The store keeps the opposite of what the row shows: writing false to NeedsReview adds the
    // name to reposWithoutReview.
    EXPECT_TRUE(model.setData(web, false, settingsroles::NeedsReview));
    EXPECT_EQ(m_configs->config(acme).reposWithoutReview.sorted(), QStringList { "acme/web" });
    EXPECT_TRUE(model.setData(web, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/web" });
    EXPECT_FALSE(checked(model, web));
    EXPECT_FALSE(web.data(settingsroles::NeedsReview).toBool()) << "still shows its own state";
    EXPECT_FALSE(web.data(settingsroles::NeedsReviewEditable).toBool()) << "but cannot be changed while left out";
    // A row that is left out refuses the review switch: setData returns false and the stored list
    // keeps its entry.
    EXPECT_FALSE(model.setData(web, true, settingsroles::NeedsReview));
    EXPECT_EQ(m_configs->config(acme).reposWithoutReview.sorted(), QStringList { "acme/web" });
    EXPECT_EQ(model.excludedCount(), 1);
    EXPECT_EQ(counts.count(), 1);
    // Two accepted writes give two signals for row 1. The refused one sends none, and the count
    // signal comes only for the write that changed the count.
    EXPECT_EQ(structure.changed(), (QStringList { "1-1", "1-1" })) << "the toggled row alone, once per change";
    EXPECT_EQ(structure.resets() + structure.removed() + structure.inserted(), 0);

    // Writing the state a row has already changes nothing.
    EXPECT_TRUE(model.setData(web, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/web" });
    EXPECT_TRUE(model.setData(web, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(m_configs->config(acme).excludedRepos.isEmpty());
    EXPECT_TRUE(web.data(settingsroles::NeedsReviewEditable).toBool());
}

TEST_F(SettingsPaneModelsTest, RepositoryNamesCompareIgnoringCaseAndTheCountIncludesNamesNotListed)
{
    // Both names are excluded before the model exists. One is a listed repository in another
    // spelling; the other is in no row, yet it counts, so the total of 2 comes from the setting
    // and not from the rows.
    m_configs->toggleExcludedRepo(acme, QStringLiteral("acme/api"));
    m_configs->toggleExcludedRepo(acme, QStringLiteral("acme/retired"));
    RepositoryRowsModel model(sources());
    const QModelIndex api = model.indexOf(QStringLiteral("Acme/API"));
    EXPECT_FALSE(checked(model, api));
    EXPECT_EQ(model.excludedCount(), 2);

    // The row is spelled "Acme/API" and the setting "acme/api". Ticking has to remove the stored
    // spelling, or the repository would stay excluded.
    model.setData(api, Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(m_configs->config(acme).excludedRepos.sorted(), QStringList { "acme/retired" })
        << "no second entry in another spelling";
    EXPECT_TRUE(checked(model, api));
    EXPECT_EQ(model.excludedCount(), 1);
}

TEST_F(SettingsPaneModelsTest, TheFilterAndNewDataInsertAndRemoveRows)
{
    RepositoryRowsModel model(sources());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Structure structure(model);
    QSignalSpy options(&model, &RepositoryRowsModel::optionsChanged);

    // The filter is trimmed and ignores case, so "  WEB " finds "acme/web".
    model.setFilter(QStringLiteral("  WEB "));
    EXPECT_EQ(column(model, settingsroles::Key), QStringList { "acme/web" });
    model.setFilter(QStringLiteral("nothing like it"));
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.emptyText(), QStringLiteral("No matches"));
    // Spaces alone trim to nothing and let both rows through, while emptyText() goes by the
    // untrimmed text.
    model.setFilter(QStringLiteral("   "));
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.emptyText(), QStringLiteral("No matches")) << "the text as typed is not empty";
    model.setFilter(QString());
    EXPECT_EQ(model.emptyText(), QStringLiteral("No repositories yet. They appear once the org has synced."));
    EXPECT_EQ(options.count(), 0) << "filtering changes no repository";

    // The delivery history adds a repository between the two.
    model.setHistory(MergedHistory { MergedPullRequestFacts { QStringLiteral("M1"), QStringLiteral("acme/docs"),
        person(QStringLiteral("alice")), false, {} } });
    // The rows are the union of what the snapshot and the history mention, sorted by name. The new
    // one goes into its place as an insertion, and its detail line counts merged pull requests.
    EXPECT_EQ(column(model, settingsroles::Key), (QStringList { "Acme/API", "acme/docs", "acme/web" }));
    EXPECT_EQ(column(model, settingsroles::Detail).at(1), QStringLiteral("1 merged"));
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(structure.resets(), 0);

    // The snapshot goes: the rows it alone mentioned go with it.
    m_orgs->clearCache();
    // Only the history still mentions a repository, so "acme/docs" stays and the other two leave
    // by removal, not by a reset.
    EXPECT_EQ(column(model, settingsroles::Key), QStringList { "acme/docs" });
    EXPECT_EQ(options.count(), 2);
    EXPECT_EQ(structure.resets(), 0);
}

TEST_F(SettingsPaneModelsTest, ChangesOfAnotherOrganisationLeaveTheRowsAlone)
{
    RepositoryRowsModel repositories(sources());
    PersonRowsModel people(sources());
    Structure repositoryStructure(repositories);
    Structure peopleStructure(people);
    // The same repository and login also exist in acme. A model that reacted without checking the
    // organisation would therefore show a change here.
    m_configs->toggleExcludedRepo(QStringLiteral("beta"), QStringLiteral("acme/web"));
    m_configs->toggleExcludedPerson(QStringLiteral("beta"), QStringLiteral("alice"));
    EXPECT_TRUE(repositoryStructure.changed().isEmpty());
    EXPECT_TRUE(peopleStructure.changed().isEmpty());
    EXPECT_EQ(repositories.excludedCount(), 0);
    EXPECT_TRUE(checked(people, people.indexOf(QStringLiteral("alice"))));
}

TEST_F(SettingsPaneModelsTest, PersonRowsFollowExclusionBotsAndHiding)
{
    // Carol is hidden before the model is built, so her row must start unticked from the hidden
    // store alone, with no exclusion in the settings.
    m_hidden->toggle(HiddenStore::personKey(QStringLiteral("carol")));
    PersonRowsModel model(sources());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The order ignores case: in a plain comparison the capital R would put "Renovate-Bot" first.
    EXPECT_EQ(column(model, settingsroles::Key), (QStringList { "alice", "bob", "carol", "Renovate-Bot" }));
    EXPECT_EQ(column(model, Qt::DisplayRole), (QStringList { "Alice Smith", "bob", "carol", "Renovate-Bot" }));
    // A person with an empty name shows the login on both lines; one without a name, once.
    EXPECT_EQ(column(model, settingsroles::Detail), (QStringList { "alice", "bob", "", "" }));
    // The column above cannot tell an empty detail from a missing one. For a person without a name
    // the role must have no value at all.
    EXPECT_FALSE(model.index(2).data(settingsroles::Detail).isValid());
    EXPECT_EQ(model.index(0).data(settingsroles::AvatarUrl).toUrl(),
        QUrl(QStringLiteral("https://avatars.example/alice.png")));
    EXPECT_FALSE(model.index(1).data(settingsroles::AvatarUrl).toUrl().isValid());

    // Both helpers look the row up by login at each call, so they do not depend on an index kept
    // from before a change.
    const auto ticked = [&](const char *login) { return checked(model, model.indexOf(QString::fromLatin1(login))); };
    const auto tick = [&](const char *login, bool on) {
        EXPECT_TRUE(model.setData(model.indexOf(QString::fromLatin1(login)), on ? Qt::Checked : Qt::Unchecked,
            Qt::CheckStateRole));
    };
    EXPECT_TRUE(ticked("alice"));
    EXPECT_FALSE(ticked("carol")) << "hidden";
    EXPECT_FALSE(ticked("Renovate-Bot")) << "bots start unticked";
    // Carol, who is hidden, and the bot, which is out by default, make 2. Neither is in
    // excludedAuthors, so the count follows the state of the rows and not the size of that set.
    EXPECT_EQ(model.excludedCount(), 2);

    Structure structure(model);
    QSignalSpy counts(&model, &PersonRowsModel::excludedCountChanged);
    // Excluding alice takes the count from 2 to 3 with one count signal, and only her row, row 0,
    // is reported as changed.
    tick("alice", false);
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "alice" });
    EXPECT_FALSE(ticked("alice"));
    EXPECT_EQ(model.excludedCount(), 3);
    EXPECT_EQ(counts.count(), 1);
    EXPECT_EQ(structure.changed(), QStringList { "0-0" });
    tick("alice", true);
    EXPECT_TRUE(m_configs->config(acme).excludedAuthors.isEmpty());

    // Ticking a bot brings it in; unticking takes it out again.
    tick("Renovate-Bot", true);
    EXPECT_EQ(m_configs->config(acme).includedAuthors, NameSet { "Renovate-Bot" });
    EXPECT_TRUE(ticked("Renovate-Bot"));
    tick("Renovate-Bot", false);
    EXPECT_TRUE(m_configs->config(acme).includedAuthors.isEmpty());

    // Ticking a hidden person unhides them and changes no setting.
    tick("carol", true);
    EXPECT_FALSE(m_hidden->isHidden(HiddenStore::personKey(QStringLiteral("carol"))));
    EXPECT_TRUE(m_configs->config(acme).isEmpty());
    EXPECT_TRUE(ticked("carol"));
    // Only the bot is still out: alice was ticked again and carol is no longer hidden.
    EXPECT_EQ(model.excludedCount(), 1);
    EXPECT_EQ(structure.resets() + structure.removed() + structure.inserted(), 0);

    // Unticking never hides.
    tick("carol", false);
    EXPECT_FALSE(m_hidden->isHidden(HiddenStore::personKey(QStringLiteral("carol"))));
    // The person leaves through the organisation's own setting. The hidden store stays untouched,
    // so ticking and unticking are not mirror images for someone who was hidden.
    EXPECT_EQ(m_configs->config(acme).excludedAuthors, NameSet { "carol" });
}

TEST_F(SettingsPaneModelsTest, PeopleFilterByLoginOrNameAndTheCountIncludesThoseFilteredOut)
{
    // One person is out by choice and the bot by default, which gives the 2 expected while the
    // filter shows neither.
    m_configs->toggleExcludedPerson(acme, QStringLiteral("bob"));
    PersonRowsModel model(sources());
    // "smith" occurs only in alice's display name, and "CAR" matches carol's login in another
    // case, so both texts are searched.
    model.setFilter(QStringLiteral("smith"));
    EXPECT_EQ(column(model, settingsroles::Key), QStringList { "alice" });
    model.setFilter(QStringLiteral("CAR"));
    EXPECT_EQ(column(model, settingsroles::Key), QStringList { "carol" });
    EXPECT_EQ(model.excludedCount(), 2) << "bob and the bot, though neither is listed";
    model.setFilter(QStringLiteral("zed"));
    EXPECT_EQ(model.emptyText(), QStringLiteral("No matches"));
    model.setFilter(QString());
    EXPECT_EQ(model.emptyText(), QStringLiteral("No people yet. They appear once the org has synced."));
}

TEST_F(SettingsPaneModelsTest, HiddenRowsAreListedAndUnhidden)
{
    // Of the four hidden keys only two become rows. "I_gone" matches no item that could give it a
    // title, and a hidden person is shown by the people list, not here.
    m_hidden->toggle(QStringLiteral("PR_1"));
    m_hidden->toggle(QStringLiteral("I_1"));
    m_hidden->toggle(QStringLiteral("I_gone"));
    m_hidden->toggle(HiddenStore::personKey(QStringLiteral("bob")));
    HiddenRowsModel model(sources());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(column(model, settingsroles::Key), (QStringList { "PR_1", "I_1" }));
    EXPECT_EQ(column(model, Qt::DisplayRole), (QStringList { "Fix login", "Crash" }));
    EXPECT_EQ(column(model, settingsroles::Detail),
        (QStringList { "Acme/API#12 \u00b7 pull request", "acme/web#7 \u00b7 issue" }));

    Structure structure(model);
    // Writing true is refused, because a listed row is hidden already. Writing false reveals the
    // item, and its row then leaves through the store's change as a single removal.
    EXPECT_FALSE(model.setData(model.index(0), true, settingsroles::Hidden)) << "rows can only be unhidden";
    EXPECT_TRUE(model.setData(model.index(0), false, settingsroles::Hidden));
    EXPECT_FALSE(m_hidden->isHidden(QStringLiteral("PR_1")));
    EXPECT_EQ(column(model, settingsroles::Key), QStringList { "I_1" });
    EXPECT_EQ(structure.removed(), 1);
    EXPECT_EQ(structure.resets(), 0);

    // Hidden elsewhere: the row comes in.
    m_hidden->toggle(QStringLiteral("PR_1"));
    // The pull request returns to the front although it was hidden after the issue, so the order
    // is not the order of hiding.
    EXPECT_EQ(column(model, settingsroles::Key), (QStringList { "PR_1", "I_1" }));
    EXPECT_EQ(structure.inserted(), 1);
    // The text is asked of the class while two rows are listed, so it depends on neither the rows
    // nor a filter.
    EXPECT_EQ(HiddenRowsModel::emptyText(), QStringLiteral("Nothing hidden. Right-click a pull request or issue to hide it."));
}
