// The team-data views offscreen, against the simulated harness: the section's two states, its
// move question and its copy into another harness, and the commit sheet's lines, headline, failure
// line and successful commit.
#include "teamdata/TeamDataViews.h"
#include "support/FeatureSlices.h"

#include "GitHubSim.h"
#include "SimTest.h"
#include "dates/PeopleDatesStore.h"
#include "foundation/Async.h"
#include "foundation/FilesTesting.h"
#include "github/AuthStore.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigSlices.h"
#include "platform/Preferences.h"
#include "platform/Theme.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"
#include "teamdata/TeamDataStore.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// The organisation and its primary harness repository, shared by the setup, by load() and by the
// expected texts, where the repository shows up as "In acme/harness" and "Commit to acme/harness".
const QString acme = QStringLiteral("acme");
const QString harnessRepo = QStringLiteral("acme/harness");

//! Whether the label's picture has an opaque pixel of the theme's colour.
bool drawnIn(const QLabel *label, ThemeColor color)
{
    // One known pixel format makes the alpha and colour reads below uniform. A label without a
    // pixmap gives a null image of zero size, so the loops do not run and the answer is false.
    const QImage image = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor wanted = theme::color(color);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Nearly transparent edge pixels are skipped by the alpha bound, and each channel may
            // be off by at most 7, so a wanted red of 100 accepts 93 to 107. Smoothing at the
            // edges of the icon therefore neither hides nor fakes a match.
            if (pixel.alpha() > 200 && std::abs(pixel.red() - wanted.red()) < 8 && std::abs(pixel.green() - wanted.green()) < 8
                && std::abs(pixel.blue() - wanted.blue()) < 8)
                return true;
        }
    return false;
}

// Wires real stores together the way the views need them: the configuration and people stores are
// given the team store, so after load() an update of either one turns up as a pending change
// there. The tests drive the views or the stores, then wait for asynchronous work through
// waitForCommit(), async::runToCompletion or QTest::qWaitFor before they check the result.
class TeamDataViewsTest : public SimTest
{
protected:
    // Leaves the organisation with a primary harness configured but not yet read, so a test sees
    // the state before the harness is known until it calls load().
    void SetUp() override
    {
        SimTest::SetUp();
        // A fatal assertion in the base setup returns from that function alone, so the failure has
        // to be asked for here before going on.
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
        m_configs.addSlices(registerFeatureSlices);
        // The harness is looked up at the time of the call, not captured, so the team store
        // follows a primary that changes during a test, as it does after a copy.
        m_team.setSetup([this](const QString &org) {
            return m_configs.configs().value(org).get<HarnessSettings>().harness;
        });
        // The team store gets a pointer to the slices that m_configs owns, after the features have
        // registered theirs, and not a set of its own.
        m_team.setSlices(&m_configs.slices());
        m_configs.setTeam(&m_team);
        m_people.setTeam(&m_team);
        // The second, empty list holds the other harnesses; the copy test fills it. This runs
        // after the setup function is in place, which reads the very setting stored here.
        ASSERT_TRUE(m_configs.update(acme, [](OrgConfig &config) {
            config.set(HarnessSettings{HarnessConfig{harnessRepo, std::nullopt, std::nullopt, {}}, {}});
        }));
    }

    // Reads the primary harness and returns when that has ended. The configuration has to equal
    // the one stored in SetUp(), since an index is looked up by organisation and configuration.
    // Updates made after this call count as changes to commit.
    void load()
    {
        async::runToCompletion(m_harness.refresh(acme, HarnessConfig{harnessRepo, std::nullopt, std::nullopt, {}}, true));
    }

    //! Runs the event loop until the organisation's commit has ended, and after a successful one
    //! until the harness has been read again (the reload a commit starts is nobody's to await, and
    //! would otherwise still be running when the test ends).
    void waitForCommit()
    {
        // The spy has to listen before the loop runs, because the reload may end while the loop is
        // still spinning and an earlier signal cannot be counted afterwards.
        QSignalSpy fetched(&m_harness, &HarnessStore::fetchEnded);
        QEventLoop loop;
        // The loop is the context object, so the connection goes away with it when this function
        // returns. The state is asked again inside because the signal tells of a change, not of
        // its direction.
        QObject::connect(&m_team, &TeamDataStore::committingChanged, &loop, [&] {
            if (!m_team.isCommitting(acme))
                loop.quit();
        });
        // With the commit already over, no further signal would come to quit the loop, so it is
        // entered only while one runs.
        if (m_team.isCommitting(acme))
            loop.exec();
        // After a failed commit no reload is awaited; waiting for one would just use up the 20
        // seconds and fail.
        if (!m_team.error(acme)) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return fetched.count() > 0; }, 20000));
        }
    }

    // Members are built in this order and the later ones take references to the earlier ones, so
    // the order of declaration matters: preferences first, the team store last.
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    UserDatabase m_database{m_preferences};
    OrgConfigStore m_configs{m_database, m_preferences};
    PeopleDatesStore m_people{m_database};
    HarnessStore m_harness{m_auth};
    TeamDataStore m_team{m_harness};
};

// The same section object is checked before and after load(), so it also has to follow the stores'
// changes without being built anew.
TEST_F(TeamDataViewsTest, TheSectionOffersTheMoveUntilTheHarnessHoldsTeamData)
{
    TeamDataSection section(m_team, m_harness, m_configs, m_people, acme);
    EXPECT_EQ(section.stateLabel()->text(), u"Kept on this device"_qs);
    EXPECT_FALSE(section.moveButton()->isEnabled()) << "not before the harness index is read";
    EXPECT_TRUE(section.moveQuestion().contains(u"and 0 people's dates and time off"_qs));
    PersonDates mara;
    mara.allowance = 20;
    m_people.update(acme, u"mara"_qs, [&](PersonDates &d) { d = mara; });
    // This person is given an allowance and then loses it, which leaves an entry without content.
    // The question still counts 1 person, so empty dates are not part of the number.
    m_people.update(acme, u"nobody"_qs, [](PersonDates &d) { d.allowance = 1; });
    m_people.update(acme, u"nobody"_qs, [](PersonDates &d) { d.allowance.reset(); });
    EXPECT_TRUE(section.moveQuestion().contains(u"and 1 person's dates and time off"_qs)) << section.moveQuestion().toStdString();

    load();
    EXPECT_EQ(section.placeLabel()->text(), u"In acme/harness"_qs);
    EXPECT_TRUE(section.stateLabel()->isHidden()) << "the place is the row's content, not a second line";
    EXPECT_FALSE(section.placeLabel()->isHidden());
    EXPECT_TRUE(section.moveButton()->isHidden());
    EXPECT_TRUE(section.reviewButton()->isHidden()) << "nothing waits";
    // With the harness read, the edit waits for a commit, and the button that was hidden a moment
    // ago appears.
    m_configs.update(acme, [](OrgConfig &config) { config.excludedRepos.insert(u"acme/api"_qs); });
    EXPECT_EQ(section.pendingLabel()->text(), u"1 change to commit"_qs);
    EXPECT_FALSE(section.reviewButton()->isHidden());
}

// Follows one row through its whole life: hidden, counting changes from two stores, hidden again
// for another organisation, and gone after the commit made through its sheet.
TEST_F(TeamDataViewsTest, ThePendingRowShowsWhileChangesWaitAndOpensTheCommitSheet)
{
    QWidget sidebar;
    // The sidebar is the parent and deletes the row, hence the bare new.
    auto &row = *new TeamPendingRow(m_team, m_configs, &sidebar);
    row.setOrg(acme);
    sidebar.show();
    EXPECT_TRUE(row.isHidden()) << "nothing waits";

    load();
    m_configs.update(acme, [](OrgConfig &config) { config.excludedRepos.insert(u"acme/api"_qs); });
    ASSERT_FALSE(row.isHidden());
    EXPECT_EQ(row.countLabel()->text(), u"1 change to commit"_qs);
    EXPECT_EQ(row.toolTip(), u"repos and people left out, and repos without review"_qs);
    EXPECT_TRUE(drawnIn(row.icon(), ThemeColor::Accent)) << "the arrow in the accent colour";
    EXPECT_FALSE(drawnIn(row.icon(), ThemeColor::Orange));
    m_people.update(acme, u"mara"_qs, [](PersonDates &d) { d.allowance = 20; });
    EXPECT_EQ(row.countLabel()->text(), u"2 changes to commit"_qs);

    row.setOrg(u"globex"_qs);
    EXPECT_TRUE(row.isHidden()) << "another organisation has nothing waiting";
    row.setOrg(acme);
    ASSERT_FALSE(row.isHidden());

    QTest::mouseClick(row.reviewButton(), Qt::LeftButton);
    ASSERT_NE(row.sheet(), nullptr);
    EXPECT_EQ(row.sheet()->changeList()->count(), 2);
    // click() runs the handlers before it returns, and the event loop has not turned since, so the
    // next check sees the commit still under way.
    row.sheet()->commitButton()->click();
    EXPECT_TRUE(row.reviewButton()->isHidden()) << "a spinner instead while committing";
    waitForCommit();
    EXPECT_FALSE(m_team.error(acme)) << m_team.error(acme).value_or(QString()).toStdString();
    EXPECT_TRUE(row.isHidden()) << "gone once the changes are committed";
}

// Changes that could not be written to this computer's disk are said so under their count, with
// the sentence on hover, until the retry writes them.
TEST_F(TeamDataViewsTest, ThePendingRowSaysWhenTheChangesAreNotSavedAndRetries)
{
    QWidget sidebar;
    auto &row = *new TeamPendingRow(m_team, m_configs, &sidebar);
    row.setOrg(acme);
    sidebar.show();
    load();
    {
        // The fault lasts until the end of this block. The save is awaited inside it, or the write
        // might happen after the fault is lifted and succeed.
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        m_configs.update(acme, [](OrgConfig &config) { config.excludedRepos.insert(u"acme/api"_qs); });
        async::runToCompletion(m_team.saved(acme));
    }
    ASSERT_FALSE(row.isHidden());
    EXPECT_EQ(row.countLabel()->text(), u"1 change to commit"_qs);
    // isVisible() is true only if the parents are shown too, which is why the sidebar was shown
    // first.
    EXPECT_TRUE(row.unsavedLabel()->isVisible());
    EXPECT_EQ(row.unsavedLabel()->text(), u"Not saved on this computer"_qs);
    EXPECT_TRUE(row.unsavedLabel()->toolTip().endsWith(u"The disk is full."_qs)) << row.unsavedLabel()->toolTip().toStdString();

    QTest::mouseClick(row.retrySaveButton(), Qt::LeftButton);
    async::runToCompletion(m_team.saved(acme));
    EXPECT_FALSE(m_team.saveError(acme));
    EXPECT_FALSE(row.unsavedLabel()->isVisible());
    EXPECT_FALSE(row.retrySaveButton()->isVisible());
}

// Tries the failing copy before the working one on the same section, which shows that a failure
// leaves the primary alone and that a later success clears the error line.
TEST_F(TeamDataViewsTest, TheTeamDataIsCopiedIntoAnotherHarnessWhichThenBecomesThePrimary)
{
    const HarnessConfig first{harnessRepo, std::nullopt, std::nullopt, {}};
    const HarnessConfig next{u"acme/harness-next"_qs, std::nullopt, std::nullopt, {}};
    const HarnessConfig gone{u"acme/harness-gone"_qs, std::nullopt, std::nullopt, {}};
    ASSERT_TRUE(m_configs.update(acme, [&](OrgConfig &config) { config.set(HarnessSettings{first, {next, gone}}); }));
    TeamDataSection section(m_team, m_harness, m_configs, m_people, acme);
    EXPECT_TRUE(section.copyButton()->isHidden()) << "nothing to copy while the data is kept on this device";

    load();
    ASSERT_FALSE(section.copyButton()->isHidden());
    // Stands in for opening the menu, so that entries filled in at that moment are there to be
    // read without a popup on screen.
    Q_EMIT section.copyButton()->menu()->aboutToShow();
    QStringList offered;
    for (const QAction *action : section.copyButton()->menu()->actions())
        offered.append(action->text());
    EXPECT_EQ(offered, (QStringList{next.repo, gone.repo})) << "the other harnesses, not the primary";

    section.copyTo(gone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section.errorLine()->text().isEmpty(); }, 10000));
    EXPECT_TRUE(section.errorLine()->text().startsWith(u"Couldn't copy the team's data: "_qs))
        << section.errorLine()->text().toStdString();
    EXPECT_FALSE(section.errorLine()->isHidden());
    EXPECT_EQ(m_configs.configs().value(acme).get<HarnessSettings>().harness, first) << "a failed copy changes nothing";

    section.copyTo(next);
    // copyTo() hands back nothing that is awaited here, so the changed primary is the sign that
    // the copy has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_configs.configs().value(acme).get<HarnessSettings>().harness == next; }, 10000));
    EXPECT_TRUE(section.errorLine()->isHidden());
    // The new primary is read explicitly, so that the check below looks at what the repository
    // holds now.
    async::runToCompletion(m_harness.refresh(acme, next, true));
    const std::shared_ptr<const HarnessIndex> copied = m_harness.index(acme, next);
    ASSERT_NE(copied, nullptr);
    ASSERT_TRUE(copied->dataFiles.has_value());
    EXPECT_FALSE(copied->dataFiles->isEmpty()) << "the team files were committed to the other harness";
}

// One sheet is used for a failed and then a successful commit of the same two changes, so the
// failure must leave them pending and the sheet usable.
TEST_F(TeamDataViewsTest, TheCommitSheetShowsTheChangesAndClosesOnlyOnSuccess)
{
    load();
    m_configs.update(acme, [](OrgConfig &config) { config.excludedRepos.insert(u"acme/api"_qs); });
    m_people.update(acme, u"mara"_qs, [](PersonDates &d) { d.allowance = 20; });
    TeamCommitSheet sheet(m_team, m_configs, acme);
    EXPECT_EQ(sheet.windowTitle(), u"Commit to acme/harness"_qs);
    ASSERT_EQ(sheet.changeList()->count(), 2);
    EXPECT_EQ(sheet.changeList()->item(0)->text(), u"Repos and people left out, and repos without review"_qs);
    EXPECT_EQ(sheet.changeList()->item(1)->text(), u"Dates for mara"_qs);
    // The first change takes 59 characters with its prefix. "dates for mara" adds 14 and would
    // pass 72 even without a joining word, while ", and 1 more" adds 12 and ends at 71.
    EXPECT_EQ(sheet.headline()->text(), u"Dovrin: repos and people left out, and repos without review, and 1 more"_qs)
        << "the joined headline is longer than 72 characters";
    EXPECT_EQ(sheet.discardButton()->palette().color(QPalette::ButtonText), theme::color(ThemeColor::Red))
        << "Discard Changes is drawn as destructive";

    // Without a token the commit ends in the session error expected below.
    m_auth.setToken(std::nullopt);
    sheet.show();
    // Sizes and positions are final only after the window has been laid out and shown, so the
    // headline is measured after this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The headline shows whole inside the sheet, on as many lines as it needs.
    QLabel *headline = sheet.headline();
    EXPECT_LE(headline->mapTo(&sheet, QPoint(headline->width(), 0)).x(), sheet.width());
    EXPECT_GE(headline->height(), headline->heightForWidth(headline->width())) << "no line of it is cut off";
    EXPECT_EQ(headline->font().family(), theme::monospacedFamily());
    EXPECT_EQ(headline->font().pixelSize(), theme::textSize(TextStyle::Caption));
    sheet.commitButton()->click();
    waitForCommit();
    EXPECT_EQ(sheet.errorLine()->text(), u"Couldn't commit: Your GitHub session has expired. Sign in again."_qs);
    EXPECT_TRUE(sheet.isVisible()) << "a failed commit keeps the sheet open";
    // This row is created after the failure, so it has to take the warning from the store's
    // present state and cannot rely on a signal.
    TeamPendingRow row(m_team, m_configs);
    row.setOrg(acme);
    EXPECT_TRUE(drawnIn(row.icon(), ThemeColor::Orange)) << "the sidebar's row warns in orange";
    EXPECT_FALSE(drawnIn(row.icon(), ThemeColor::Accent));

    m_auth.setToken(m_token);
    sheet.commitButton()->click();
    EXPECT_FALSE(sheet.cancelButton()->isEnabled()) << "no cancelling while the commit runs";
    waitForCommit();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_TRUE(m_team.pending(acme).isEmpty());
    // Nothing is pending any more and the harness has been read again, so the exclusion now has to
    // come from the committed files.
    EXPECT_EQ(m_configs.config(acme).excludedRepos, NameSet{u"acme/api"_qs}) << "what was committed stays shown";
}

} // namespace
