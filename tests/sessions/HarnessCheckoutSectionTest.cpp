#include "sessions/views/HarnessCheckoutSection.h"
#include "support/FeatureSlices.h"
#include "harness/HarnessSettings.h"

#include "claude/ClaudeSettings.h"
#include "org/OrgConfigStore.h"
#include "sessions/views/PathLabel.h"
#include "storage/UserDatabase.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sessionsettings;

namespace {

const QString acme = QStringLiteral("acme");
const QString harnessRepo = QStringLiteral("acme/harness");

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

    std::unique_ptr<HarnessCheckoutSection> make(bool showsName = false, bool showsRecording = true,
                                                 const QString &repo = harnessRepo)
    {
        auto section = std::make_unique<HarnessCheckoutSection>(
            preferences,
            HarnessCheckoutSection::Options{.org = acme, .repo = repo, .showsName = showsName,
                                            .showsRecording = showsRecording},
            places(), [this](const QString &start, const QString &message) {
                panelCalls.append(start + u'|' + message);
                return panelAnswer;
            });
        section->show();
        return section;
    }

    template<class T> static T *child(const QWidget &parent, const char *name)
    {
        return parent.findChild<T *>(QString::fromUtf8(name));
    }

    static QString text(const QWidget &parent, const char *name) { return child<QLabel>(parent, name)->text(); }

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
    EXPECT_EQ(HarnessCheckoutSection::title(harnessRepo, false), u"Claude Code");
    EXPECT_EQ(HarnessCheckoutSection::title(harnessRepo, true), u"Claude Code in harness");
    EXPECT_EQ(HarnessCheckoutSection::title(QStringLiteral("acme/infra-harness"), true), u"Claude Code in infra-harness");
    EXPECT_EQ(HarnessCheckoutSection::title(QStringLiteral("acme/docs/"), true), u"Claude Code in docs");
}

TEST_F(HarnessCheckoutSectionTest, WithNothingStoredShowsTheEnginesPathAndNoDefaultButton)
{
    const auto section = make();
    EXPECT_EQ(child<PathLabel>(*section, "checkoutPath")->path(), defaultPath);
    EXPECT_FALSE(child<QPushButton>(*section, "defaultCheckout")->isVisible());
    EXPECT_EQ(text(*section, "checkoutHelp"),
              u"Not checked out here yet. The first session clones acme/harness here.");
    EXPECT_TRUE(asked.contains(QStringLiteral("acme acme/harness")));

    found = folder.path();
    const auto again = make();
    EXPECT_EQ(child<PathLabel>(*again, "checkoutPath")->path(), folder.path());
}

TEST_F(HarnessCheckoutSectionTest, ChooseStoresTheFolderAndDefaultForgetsIt)
{
    found = QStringLiteral("/srv/clones/harness");
    const auto section = make();
    panelAnswer = QDir::homePath() + QStringLiteral("/code/acme-harness");
    child<QPushButton>(*section, "chooseCheckout")->click();
    ASSERT_EQ(panelCalls.size(), 1);
    EXPECT_EQ(panelCalls.first(),
              u"/srv/clones|Choose acme/harness's checkout, or the folder to clone it into");
    EXPECT_EQ(preferences.stringValue(harnessPathKey(acme, harnessRepo)), u"~/code/acme-harness");
    EXPECT_EQ(child<PathLabel>(*section, "checkoutPath")->path(), u"~/code/acme-harness");
    auto *reset = child<QPushButton>(*section, "defaultCheckout");
    EXPECT_TRUE(reset->isVisible());
    EXPECT_EQ(reset->toolTip(), u"Use the checkout found at /srv/clones/harness");

    reset->click();
    EXPECT_TRUE(preferences.stringValue(harnessPathKey(acme, harnessRepo)).isEmpty());
    EXPECT_EQ(child<PathLabel>(*section, "checkoutPath")->path(), u"/srv/clones/harness");
    EXPECT_FALSE(reset->isVisible());

    // Cancelling changes nothing.
    panelAnswer.reset();
    child<QPushButton>(*section, "chooseCheckout")->click();
    EXPECT_FALSE(preferences.contains(harnessPathKey(acme, harnessRepo))
                 && !preferences.stringValue(harnessPathKey(acme, harnessRepo)).isEmpty());
}

TEST_F(HarnessCheckoutSectionTest, WithoutAFoundCheckoutTheDefaultButtonSaysItClones)
{
    preferences.setValue(harnessPathKey(acme, harnessRepo), QStringLiteral("/elsewhere"));
    const auto section = make();
    EXPECT_EQ(child<QPushButton>(*section, "defaultCheckout")->toolTip(),
              u"Clone it into the workspace, set in Settings");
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
    for (const QString &path : {clone, worktree}) {
        preferences.setValue(harnessPathKey(acme, harnessRepo), path);
        const auto section = make();
        EXPECT_TRUE(section->isCheckedOut()) << path.toStdString();
        EXPECT_EQ(text(*section, "checkoutHelp"), checkedOut);
    }
    preferences.setValue(harnessPathKey(acme, harnessRepo), folder.path());
    EXPECT_FALSE(make()->isCheckedOut());
}

TEST_F(HarnessCheckoutSectionTest, TheServerFieldShowsOnlyWithAConnectCommand)
{
    const auto section = make();
    auto *remote = child<QLineEdit>(*section, "remotePath");
    EXPECT_FALSE(remote->isVisible());
    claude::connectCommandSetting.set(QStringLiteral(" \t "), preferences);
    EXPECT_FALSE(remote->isVisible());

    claude::connectCommandSetting.set(QStringLiteral(" ssh -t box "), preferences);
    EXPECT_TRUE(remote->isVisible());
    EXPECT_EQ(remote->placeholderText(), u"~/acme-harness");
    EXPECT_EQ(text(*section, "remoteHelp"),
              u"Sessions run on the server Settings connects to ( ssh -t box ). Where the harness is checked out "
              u"there, as a path on that box; the first session clones it if it isn't there.");
    remote->setFocus();
    remote->insert(QStringLiteral("~/work/harness"));
    Q_EMIT remote->textEdited(remote->text());
    EXPECT_EQ(preferences.stringValue(remoteHarnessPathKey(acme, harnessRepo)), u"~/work/harness");
}

TEST_F(HarnessCheckoutSectionTest, TheRecordingSwitchIsTheInverseOfTheOrganisationsKey)
{
    const auto first = make(true, true);
    const auto other = make(true, false, QStringLiteral("acme/infra-harness"));
    EXPECT_EQ(child<QCheckBox>(*other, "askBeforeRecording"), nullptr);
    auto *ask = child<QCheckBox>(*first, "askBeforeRecording");
    ASSERT_NE(ask, nullptr);
    EXPECT_TRUE(ask->isChecked());
    ask->click();
    EXPECT_TRUE(preferences.boolValue(recordWithoutAskingKey(acme), false));
    preferences.setValue(recordWithoutAskingKey(acme), false);
    EXPECT_TRUE(ask->isChecked());
}

TEST_F(HarnessCheckoutSectionTest, OneSectionPerHarnessOnlyTheFirstAsksAboutRecording)
{
    HarnessCheckoutSections none(m_configs, preferences, acme, places());
    EXPECT_TRUE(none.sections().isEmpty());

    harnesssettings::addHarness(m_configs, acme, harnessRepo);
    ASSERT_EQ(none.sections().size(), 1);
    EXPECT_EQ(none.sections().first()->findChild<QGroupBox *>()->title(), u"Claude Code");
    EXPECT_NE(child<QCheckBox>(*none.sections().first(), "askBeforeRecording"), nullptr);

    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/infra-harness"));
    harnesssettings::addHarness(m_configs, acme, QStringLiteral("acme/docs"));
    const QList<HarnessCheckoutSection *> sections = none.sections();
    ASSERT_EQ(sections.size(), 3);
    QStringList titles;
    int asking = 0;
    for (const HarnessCheckoutSection *section : sections) {
        titles.append(section->findChild<QGroupBox *>()->title());
        asking += child<QCheckBox>(*section, "askBeforeRecording") != nullptr ? 1 : 0;
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Claude Code in harness"), QStringLiteral("Claude Code in infra-harness"),
                                   QStringLiteral("Claude Code in docs")}));
    EXPECT_EQ(asking, 1);
    EXPECT_NE(child<QCheckBox>(*sections.first(), "askBeforeRecording"), nullptr);
}
