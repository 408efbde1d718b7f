// The harness checkout list of an organisation's Harness settings: one painted section per
// harness over a list model; the tests click where a section draws its buttons, its switch and its
// field, and type into the field's editor.
#include "sessions/views/HarnessCheckoutSection.h"
#include "support/FeatureSlices.h"
#include "harness/HarnessSettings.h"

#include "claude/ClaudeSettings.h"
#include "org/OrgConfigStore.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"
#include "ui/RowList.h"

#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QListView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace sessionsettings;

namespace {

const QString acme = QStringLiteral("acme");
const QString harnessRepo = QStringLiteral("acme/harness");

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

class HarnessCheckoutSectionTest : public ::testing::Test
{
protected:
    HarnessCheckoutSectionTest() { m_configs.addSlices(registerFeatureSlices); }

    CheckoutPlaces places()
    {
        return {.harnessPath = [this](const QString &org, const QString &repo) {
                    asked.append(org + u' ' + repo);
                    return found.value_or(defaultPath);
                },
                .findCheckout = [this](const QString &) { return found; }};
    }

    //! The checkout list of acme with `repos` as its harnesses, shown.
    std::unique_ptr<HarnessCheckoutSections> make(const QStringList &repos = {harnessRepo})
    {
        for (const QString &repo : repos)
            harnesssettings::addHarness(m_configs, acme, repo);
        auto list = std::make_unique<HarnessCheckoutSections>(
            m_configs, preferences, acme, places(), [this](const QString &start, const QString &message) {
                panelCalls.append(start + u'|' + message);
                return panelAnswer;
            });
        list->resize(640, 700);
        list->show();
        settle();
        return list;
    }

    static const HarnessCheckoutRow &row(const HarnessCheckoutSections &list, int at = 0)
    {
        return list.model()->rows().at(at);
    }

    static void click(HarnessCheckoutSections &list, const QRect &place)
    {
        ASSERT_TRUE(place.isValid());
        QTest::mouseClick(list.list()->viewport(), Qt::LeftButton, {}, place.center());
        settle();
    }

    static QString helpAt(HarnessCheckoutSections &list, const QRect &place)
    {
        QWidget *viewport = list.list()->viewport();
        QHelpEvent help(QEvent::ToolTip, place.center(), viewport->mapToGlobal(place.center()));
        QCoreApplication::sendEvent(viewport, &help);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    }

    static QLineEdit *fieldEditor(const HarnessCheckoutSections &list)
    {
        for (QLineEdit *field : list.list()->viewport()->findChildren<QLineEdit *>())
            if (field->isVisible())
                return field;
        return nullptr;
    }

    Preferences preferences;
    UserDatabase m_database{preferences};
    OrgConfigStore m_configs{m_database, preferences};
    QTemporaryDir folder;
    QString defaultPath = QStringLiteral("~/Dovrin/acme-harness");
    std::optional<QString> found;
    QStringList asked;
    QStringList panelCalls;
    std::optional<QString> panelAnswer;
};

} // namespace

TEST_F(HarnessCheckoutSectionTest, TitlesNameTheHarnessOnlyWhenThereAreSeveral)
{
    EXPECT_EQ(HarnessCheckoutsModel::title(harnessRepo, false), u"Claude Code");
    EXPECT_EQ(HarnessCheckoutsModel::title(harnessRepo, true), u"Claude Code in harness");
    EXPECT_EQ(HarnessCheckoutsModel::title(QStringLiteral("acme/infra-harness"), true), u"Claude Code in infra-harness");
    EXPECT_EQ(HarnessCheckoutsModel::title(QStringLiteral("acme/docs/"), true), u"Claude Code in docs");
}

TEST_F(HarnessCheckoutSectionTest, WithNothingStoredShowsTheEnginesPathAndNoDefaultButton)
{
    const auto list = make();
    EXPECT_EQ(row(*list).path, defaultPath);
    const HarnessCheckoutDelegate::Geometry shown = list->rowGeometry(0);
    EXPECT_TRUE(shown.choose.isValid());
    EXPECT_FALSE(shown.reset.isValid()) << "no Default button";
    EXPECT_EQ(helpAt(*list, shown.path), defaultPath) << "the whole path as the path's help";
    EXPECT_EQ(row(*list).checkoutHelp, u"Not checked out here yet. The first session clones acme/harness here.");
    EXPECT_TRUE(asked.contains(QStringLiteral("acme acme/harness")));

    // A clone found since shows as the list is shown again.
    found = folder.path();
    list->hide();
    list->show();
    settle();
    EXPECT_EQ(row(*list).path, folder.path());
}

TEST_F(HarnessCheckoutSectionTest, ChooseStoresTheFolderAndDefaultForgetsIt)
{
    found = QStringLiteral("/srv/clones/harness");
    const auto list = make();
    panelAnswer = QDir::homePath() + QStringLiteral("/code/acme-harness");
    click(*list, list->rowGeometry(0).choose);
    ASSERT_EQ(panelCalls.size(), 1);
    EXPECT_EQ(panelCalls.first(), u"/srv/clones|Choose acme/harness's checkout, or the folder to clone it into");
    EXPECT_EQ(preferences.stringValue(harnessPathKey(acme, harnessRepo)), u"~/code/acme-harness");
    EXPECT_EQ(row(*list).path, u"~/code/acme-harness");
    const QRect reset = list->rowGeometry(0).reset;
    ASSERT_TRUE(reset.isValid()) << "Default shows once a folder is chosen";
    EXPECT_TRUE(list->list()->viewport()->rect().contains(reset));
    EXPECT_LT(list->rowGeometry(0).choose.right(), reset.left());
    EXPECT_EQ(helpAt(*list, reset), u"Use the checkout found at /srv/clones/harness");

    click(*list, reset);
    EXPECT_TRUE(preferences.stringValue(harnessPathKey(acme, harnessRepo)).isEmpty());
    EXPECT_EQ(row(*list).path, u"/srv/clones/harness");
    EXPECT_FALSE(list->rowGeometry(0).reset.isValid());

    // Cancelling changes nothing.
    panelAnswer.reset();
    click(*list, list->rowGeometry(0).choose);
    EXPECT_EQ(panelCalls.size(), 2);
    EXPECT_TRUE(preferences.stringValue(harnessPathKey(acme, harnessRepo)).isEmpty());
}

TEST_F(HarnessCheckoutSectionTest, WithoutAFoundCheckoutTheDefaultButtonSaysItClones)
{
    preferences.setValue(harnessPathKey(acme, harnessRepo), QStringLiteral("/elsewhere"));
    const auto list = make();
    EXPECT_EQ(helpAt(*list, list->rowGeometry(0).reset), u"Clone it into the workspace, set in Settings");
}

TEST_F(HarnessCheckoutSectionTest, AGitFolderOrAGitFileCountsAsCheckedOut)
{
    const QString clone = folder.filePath(QStringLiteral("clone"));
    const QString worktree = folder.filePath(QStringLiteral("worktree"));
    ASSERT_TRUE(QDir().mkpath(clone + QStringLiteral("/.git")));
    ASSERT_TRUE(QDir().mkpath(worktree));
    QFile gitFile(worktree + QStringLiteral("/.git"));
    ASSERT_TRUE(gitFile.open(QIODevice::WriteOnly));
    gitFile.write("gitdir: /somewhere/.git/worktrees/x\n");
    gitFile.close();

    const QString checkedOut = QStringLiteral(
        "Claude Code sessions for this org run here: each issue's code is a git worktree under .worktrees, beside "
        "the shared clones in projects.");
    const auto list = make();
    for (const QString &path : {clone, worktree}) {
        preferences.setValue(harnessPathKey(acme, harnessRepo), path);
        settle();
        EXPECT_TRUE(row(*list).checkedOut) << path.toStdString();
        EXPECT_EQ(row(*list).checkoutHelp, checkedOut);
    }
    preferences.setValue(harnessPathKey(acme, harnessRepo), folder.path());
    settle();
    EXPECT_FALSE(row(*list).checkedOut);
}

TEST_F(HarnessCheckoutSectionTest, TheServerFieldShowsOnlyWithAConnectCommand)
{
    const auto list = make();
    EXPECT_FALSE(list->rowGeometry(0).remote.isValid());
    claude::connectCommandSetting.set(QStringLiteral(" \t "), preferences);
    settle();
    EXPECT_FALSE(list->rowGeometry(0).remote.isValid());

    claude::connectCommandSetting.set(QStringLiteral(" ssh -t box "), preferences);
    settle();
    const HarnessCheckoutDelegate::Geometry shown = list->rowGeometry(0);
    ASSERT_TRUE(shown.remote.isValid());
    EXPECT_TRUE(list->list()->viewport()->rect().contains(shown.remoteHelp)) << "the list grew to show the field";
    EXPECT_EQ(row(*list).remoteHelp,
              u"Sessions run on the server Settings connects to ( ssh -t box ). Where the harness is checked out "
              u"there, as a path on that box; the first session clones it if it isn't there.");

    EXPECT_EQ(fieldEditor(*list), nullptr);
    click(*list, shown.remote);
    QLineEdit *remote = fieldEditor(*list);
    ASSERT_NE(remote, nullptr) << "clicking the field opens its editor";
    EXPECT_EQ(remote->placeholderText(), u"~/acme-harness");
    EXPECT_EQ(remote->geometry(), shown.remote);
    QTest::keyClicks(remote, QStringLiteral("~/work"));
    settle();
    EXPECT_EQ(preferences.stringValue(remoteHarnessPathKey(acme, harnessRepo)), u"~/work");
    QTest::keyClicks(remote, QStringLiteral("/harness"));
    settle();
    EXPECT_EQ(preferences.stringValue(remoteHarnessPathKey(acme, harnessRepo)), u"~/work/harness")
        << "every keystroke is stored";
    EXPECT_EQ(fieldEditor(*list), remote) << "the editor stays while the preference's change comes back";
    EXPECT_EQ(remote->text(), u"~/work/harness");
}

TEST_F(HarnessCheckoutSectionTest, TheRecordingSwitchIsTheInverseOfTheOrganisationsKey)
{
    const auto list = make({harnessRepo, QStringLiteral("acme/infra-harness")});
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_FALSE(list->rowGeometry(1).ask.isValid()) << "only the first harness asks";
    ASSERT_TRUE(list->rowGeometry(0).ask.isValid());
    EXPECT_TRUE(row(*list).asksBeforeRecording);
    click(*list, list->rowGeometry(0).ask);
    EXPECT_TRUE(preferences.boolValue(recordWithoutAskingKey(acme), false));
    EXPECT_FALSE(row(*list).asksBeforeRecording);
    preferences.setValue(recordWithoutAskingKey(acme), false);
    settle();
    EXPECT_TRUE(row(*list).asksBeforeRecording);
}

TEST_F(HarnessCheckoutSectionTest, OneSectionPerHarnessOnlyTheFirstAsksAboutRecording)
{
    HarnessCheckoutSections none(m_configs, preferences, acme, places());
    EXPECT_EQ(none.model()->rowCount(), 0);

    harnesssettings::addHarness(m_configs, acme, harnessRepo);
    ASSERT_EQ(none.model()->rowCount(), 1);
    EXPECT_EQ(none.model()->index(0).data().toString(), u"Claude Code");
    EXPECT_TRUE(none.model()->rows().first().showsRecording);

    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/infra-harness"));
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/docs"));
    ASSERT_EQ(none.model()->rowCount(), 3);
    QStringList titles;
    int asking = 0;
    for (const HarnessCheckoutRow &shown : none.model()->rows()) {
        titles.append(shown.title);
        asking += shown.showsRecording ? 1 : 0;
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Claude Code in harness"), QStringLiteral("Claude Code in infra-harness"),
                                   QStringLiteral("Claude Code in docs")}));
    EXPECT_EQ(asking, 1);
    EXPECT_TRUE(none.model()->rows().first().showsRecording);

    // Shown, the sections stand one under the other, none overlapping.
    none.resize(600, 900);
    none.show();
    settle();
    for (int i = 0; i + 1 < 3; ++i)
        EXPECT_LE(none.rowGeometry(i).box.bottom(), none.rowGeometry(i + 1).box.top());

    // Each box's title is drawn at its own box, not all of them over the first's.
    const QImage drawn = none.grab().toImage();
    const int band = none.fontMetrics().height();
    auto *list = none.findChild<QListView *>();
    ASSERT_TRUE(list);
    const QPoint offset = list->viewport()->mapTo(&none, QPoint(0, 0));
    const auto textPixels = [&drawn](const QRect &area) {
        int dark = 0;
        for (int y = std::max(0, area.top()); y <= std::min(drawn.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(drawn.width() - 1, area.right()); ++x)
                dark += qGray(drawn.pixel(x, y)) < 90 ? 1 : 0;
        return dark;
    };
    for (int i = 0; i < 3; ++i) {
        const QRect box = none.rowGeometry(i).box;
        EXPECT_GT(textPixels(QRect(box.left(), box.top(), box.width(), band).translated(offset)), 10) << "row " << i << "'s title";
    }
}
