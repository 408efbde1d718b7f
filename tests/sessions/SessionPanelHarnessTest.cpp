// The session panel's harness documents offscreen: the documents that name the session's issue,
// one of them read in a sheet over the panel, links inside it going to the right place.
#include "MadeSession.h"
#include "harness/HarnessIndexSamples.h"
#include "harness/HarnessSettings.h"
#include "harness/HarnessViews.h"
#include "issues/ItemSelections.h"
#include "org/OrgSelections.h"
#include "github/AuthStore.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "sessions/SessionStore.h"
#include "sessions/views/SessionPanel.h"
#include "storage/UserDatabase.h"

#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SessionPanelHarnessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        configs.addSlices(harnesssettings::registerSlices);
        harnesssettings::addHarness(configs, QStringLiteral("acme"), QStringLiteral("acme/harness"));
        writeHarnessIndex(QStringLiteral("acme"),
                          harnessIndexWith({{QStringLiteral("plans/login.md"),
                                             QStringLiteral("---\nsummary: The login fix\nissue: acme/api#12\n---\n# Login\n")},
                                            {QStringLiteral("plans/sessions.md"),
                                             QStringLiteral("---\nsummary: Sessions\n---\n# Sessions\n")}},
                                           QStringLiteral("c1")));
        harness = std::make_unique<HarnessStore>(auth);
    }

    SessionsEnvironment environment()
    {
        SessionsEnvironment made{store, preferences};
        made.harness = harness.get();
        made.configs = &configs;
        made.openIssue = [this](const IssueReference &issue) { openedIssues.append(issue.number); };
        made.openPullRequest = [this](const PullRequestReference &pull) { openedPulls.append(pull.number); };
        made.harnessPage = [this](const QString &org, const std::function<void(const DetailSelection &)> &navigate,
                                  const std::shared_ptr<const HarnessIndex> &index, const HarnessDocument &document,
                                  QWidget *parent) {
            pagesFor.append(org);
            auto *page = new HarnessDocumentPage(
                *index, document, QUrl(),
                [org, navigate](const QString &repo, qint64 number) {
                    navigate(IssueReferenceSelection{IssueReference{org, QStringLiteral("I_9"), number, QString(), repo, QUrl()}});
                },
                parent);
            page->setNavigate(navigate);
            return page;
        };
        return made;
    }

    Preferences preferences;
    AuthStore auth{preferences};
    UserDatabase database{preferences};
    OrgConfigStore configs{database, preferences};
    std::unique_ptr<HarnessStore> harness;
    SessionStore store{preferences, nullptr};
    QList<qint64> openedIssues;
    QList<qint64> openedPulls;
    QStringList pagesFor;
};

TEST_F(SessionPanelHarnessTest, TheDocumentsNamingTheIssueOpenInASheetAndTheirLinksGoWhereTheyBelong)
{
    const CodeSession session = makeSession(12, QStringLiteral("Fix login"), QDateTime::currentDateTimeUtc());
    store.addSession(session);
    SessionPanel panel(environment(), session);
    panel.resize(400, 700);
    panel.show();

    ASSERT_NE(panel.harnessSection(), nullptr);
    EXPECT_TRUE(panel.harnessSection()->isVisibleTo(&panel));
    EXPECT_EQ(panel.harnessSection()->heading(), QStringLiteral("Plans and requirements  1"));
    EXPECT_EQ(panel.harnessSection()->rows(), QStringList{QStringLiteral("Login — plans/login.md")});
    EXPECT_EQ(panel.readingPath(), std::nullopt);

    // Picking the document reads it in a sheet over the panel.
    ASSERT_EQ(panel.harnessSection()->rowButtons().size(), 1);
    panel.harnessSection()->rowButtons().first()->click();
    EXPECT_EQ(panel.readingPath(), QStringLiteral("plans/login.md"));
    QDialog *sheet = panel.readingSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_GE(sheet->minimumWidth(), 760);
    EXPECT_GE(sheet->minimumHeight(), 560);
    ASSERT_NE(panel.readingHost(), nullptr);
    ASSERT_NE(panel.readingHost()->page(), nullptr);
    EXPECT_EQ(pagesFor, QStringList{QStringLiteral("acme")});

    // A link to another document replaces the one shown, in the same sheet.
    panel.readingHost()->page()->openLink(QUrl(QStringLiteral("sessions.md")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(panel.readingPath(), QStringLiteral("plans/sessions.md"));
    EXPECT_EQ(panel.readingSheet(), sheet);
    ASSERT_NE(panel.readingHost(), nullptr);
    ASSERT_NE(panel.readingHost()->page(), nullptr);
    EXPECT_EQ(panel.readingHost()->property("selectionTitle").toString(), QStringLiteral("Sessions"));
    int hosts = 0;
    for (QWidget *child : sheet->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        hosts += dynamic_cast<HarnessDocumentHost *>(child) ? 1 : 0;
    EXPECT_EQ(hosts, 1) << "the first document went";

    // An issue linked inside the sheet opens in its window and leaves the sheet open; so does a
    // pull request; anything else goes nowhere.
    panel.readingHost()->page()->openLink(QUrl(QStringLiteral("dovrin-issue://acme/api/9")));
    EXPECT_EQ(openedIssues, QList<qint64>{9});
    panel.navigate(PullRequestReferenceSelection{PullRequestReference{QStringLiteral("acme"), QStringLiteral("PR_3"), 3,
                                                                      QString(), QStringLiteral("acme/api"), QUrl()}});
    EXPECT_EQ(openedPulls, QList<qint64>{3});
    panel.navigate(PersonSelection{QStringLiteral("lin")});
    EXPECT_EQ(panel.readingPath(), QStringLiteral("plans/sessions.md"));
    EXPECT_TRUE(sheet->isVisible());

    // The page's own "Done" closes the sheet, and then nothing is read any more.
    QPushButton *done = panel.readingHost()->page()->doneButton();
    ASSERT_NE(done, nullptr);
    EXPECT_FALSE(done->isHidden());
    const QPointer<QDialog> held(sheet);
    done->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(held.isNull());
    EXPECT_EQ(panel.readingPath(), std::nullopt);
    EXPECT_EQ(panel.readingHost(), nullptr);

    // So does dismissing the sheet any other way.
    panel.harnessSection()->rowButtons().first()->click();
    const QPointer<QDialog> again(panel.readingSheet());
    ASSERT_FALSE(again.isNull());
    again->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(again.isNull());
    EXPECT_EQ(panel.readingPath(), std::nullopt);
}

TEST_F(SessionPanelHarnessTest, APlanningSessionHasNoHarnessDocumentSection)
{
    CodeSession planning = makeSession(0, QStringLiteral("Plan search"), QDateTime::currentDateTimeUtc());
    planning.planning = PlanningInfo{};
    store.addSession(planning);
    SessionPanel panel(environment(), planning);
    EXPECT_EQ(panel.harnessSection(), nullptr);

    // Documents are still read in the sheet when asked for.
    panel.show();
    panel.navigate(HarnessDocumentSelection{QStringLiteral("plans/login.md")});
    EXPECT_EQ(panel.readingPath(), QStringLiteral("plans/login.md"));
}

} // namespace

TEST_F(SessionPanelHarnessTest, AVeryLongIssueTitleWrapsInsideThePanelAndKeepsItsButtonsInSight)
{
    // One word of 20,000 letters, and the same length in words: neither may widen the panel.
    qint64 number = 20;
    for (const QString &title : {QString(20000, u'x'), QStringLiteral("word ").repeated(4000)}) {
        const CodeSession session = makeSession(++number, title, QDateTime::currentDateTimeUtc());
        store.addSession(session);
        SessionPanel panel(environment(), session);
        panel.resize(400, 700);
        panel.show();
        QCoreApplication::processEvents();
        auto *scroll = panel.findChild<QScrollArea *>();
        ASSERT_TRUE(scroll);
        EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width()) << "no sideways scroll";
        auto *shown = panel.findChild<QLabel *>(QStringLiteral("issueTitle"));
        ASSERT_TRUE(shown);
        EXPECT_LE(shown->width(), scroll->viewport()->width());
        EXPECT_GT(shown->height(), 10 * shown->fontMetrics().lineSpacing()) << "on as many lines as it needs";
        ASSERT_TRUE(panel.endButton());
        const QRect end(panel.endButton()->mapTo(scroll->viewport(), QPoint(0, 0)), panel.endButton()->size());
        EXPECT_LE(end.right(), scroll->viewport()->width()) << "End is within the panel's width";
    }
}

TEST_F(SessionPanelHarnessTest, ALongIssueTitleShowsItsLastLineWhole)
{
    // Words and one unbroken run, at every width the side panel takes as its divider is dragged:
    // a height worked out for a few points more width than the title is given loses its last line.
    const QString title = QStringLiteral(
        "Harden the audit log against every kind of malformed, truncated, duplicated or replayed entry that a "
        "misbehaving client could ever send to the ingestion endpoint, and add "
        "Supercalifragilisticexpialidociousunbreakablewordthatgoesonandonwithoutanyspaces_for_the_check");
    const CodeSession session = makeSession(31, title, QDateTime::currentDateTimeUtc());
    store.addSession(session);
    SessionPanel panel(environment(), session);
    panel.resize(900, 700);
    panel.show();
    QCoreApplication::processEvents();
    auto *shown = panel.findChild<QLabel *>(QStringLiteral("issueTitle"));
    auto *link = panel.findChild<QWidget *>(QStringLiteral("issueLink"));
    ASSERT_TRUE(shown);
    ASSERT_TRUE(link);
    for (int width = 900; width >= 340; width -= 3) {
        panel.resize(width, 700);
        QCoreApplication::processEvents();
        const int lines = int(shown->text().count(u'\n')) + 1;
        ASSERT_GT(lines, 1) << width;
        // The height the lines take as they are drawn, which is not always lines × line spacing.
        const QRect drawn = shown->fontMetrics().boundingRect(QRect(0, 0, shown->contentsRect().width(), 100000),
                                                              int(shown->alignment()), shown->text());
        ASSERT_GE(shown->contentsRect().height(), drawn.height())
            << "at " << width << " points every line of the title is in the label";
        // Nothing of the row below covers the title's last line.
        ASSERT_GE(link->mapTo(&panel, QPoint(0, 0)).y(), shown->mapTo(&panel, QPoint(0, shown->height())).y()) << width;
    }
}
