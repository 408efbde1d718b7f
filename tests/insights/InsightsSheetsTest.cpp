// The notes sheet against the simulated GitHub and the stand-in `claude`: the digest and the recap
// committed to the harness and read back, the rewrite's exact prompt and statuses, and the spoken
// update's prompt, cache and statuses.
#include "GitHubSim.h"
#include "ScopedEnvironment.h"
#include "SimTest.h"
#include "support/FeatureSlices.h"

#include "claude/ClaudeRunner.h"
#include "foundation/Async.h"
#include "github/AuthStore.h"
#include "harness/HarnessSettings.h"
#include "harness/HarnessStore.h"
#include "insights/Recap.h"
#include "insights/WeeklyDigest.h"
#include "insights/views/NotesSheet.h"
#include "insights/views/RecapPage.h"
#include "org/OrgConfigStore.h"
#include "platform/Preferences.h"
#include "storage/UserDatabase.h"
#include "ui/ClampedText.h"
#include "ui/SegmentedPicker.h"
#include "ui/Spinner.h"
#include "platform/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// SetUp registers acme/harness for this login, so a sheet opened for it can commit. The rewrite
// test opens its sheet for "nobody" instead, which has no harness and therefore no commit button.
const QString acme = QStringLiteral("acme");

class InsightsSheetsTest : public SimTest
{
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so without this
        // check the rest would run on a simulator that was not set up.
        if (HasFatalFailure())
            return;
        m_auth.setToken(m_token);
        m_configs->addSlices(registerFeatureSlices);
        // Goes through the same m_configs that services() hands to a sheet, which is how the sheet
        // comes to find a harness for acme.
        harnesssettings::addHarness(*m_configs, acme, QStringLiteral("acme/harness"));
        QFile script(QStringLiteral(DOVRIN_FAKE_CLAUDE));
        // Checked here so that a wrong DOVRIN_FAKE_CLAUDE path stops the test before a sheet tries
        // to run anything.
        ASSERT_TRUE(script.exists());
    }

    NotesSheet::Services services() { return {*m_configs, m_harness, m_runner}; }

    //! Waits until the sheet is idle again.
    template <typename Sheet>
    void settle(const Sheet &sheet)
    {
        // 600 turns of 50 ms allow 30 seconds. qWait keeps the event loop going, which the sheet
        // needs to receive its result; a plain sleep would hold it up. A timeout ends only
        // settle(), as a fatal assertion does, and the calling test carries on.
        for (int i = 0; i < 600 && sheet.working(); ++i)
            QTest::qWait(50);
        ASSERT_FALSE(sheet.working());
    }

    // Reads the file from the harness's main branch, blocking until the fetch is done. A path
    // absent from the map and a path present without text both give "<missing>", so a test can
    // tell an empty file from none.
    QString harnessText(const QString &path)
    {
        const QMap<QString, std::optional<QString>> texts
            = async::runToCompletion(m_harness.fetchTexts(QStringLiteral("acme/harness"), QStringLiteral("main"), {path}));
        return texts.value(path).value_or(QStringLiteral("<missing>"));
    }

    // Sets what the next run answers, by files in the directory that FAKE_CLAUDE_DIR names.
    // Opening for writing truncates, so a short reply leaves no tail of a longer one before it.
    void reply(const QByteArray &text, const QByteArray &mode = {})
    {
        QFile file(m_claudeDir.filePath(QStringLiteral("reply")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closed at once so that the bytes are on disk before a run reads them; modeFile is closed
        // by its destructor on return.
        file.close();
        QFile modeFile(m_claudeDir.filePath(QStringLiteral("mode")));
        if (mode.isEmpty()) {
            // Without this, a "fail" set by an earlier call would stay in force for a reply meant
            // to succeed.
            modeFile.remove();
        } else {
            ASSERT_TRUE(modeFile.open(QIODevice::WriteOnly));
            modeFile.write(mode);
        }
    }

    // Gives an empty string when nothing was logged, so a test that expects a prompt fails on the
    // comparison.
    QString sentPrompt() const
    {
        QFile file(m_claudeDir.filePath(QStringLiteral("log/stdin")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Order matters from here on: the variables below take their values from these two
    // directories, and members are destroyed in reverse, so the directories go only after the
    // stores and the runner.
    QTemporaryDir m_home;
    QTemporaryDir m_claudeDir;
    ScopedEnvironment m_homeVariable{"HOME", m_home.path().toUtf8()};
    ScopedEnvironment m_shell{"SHELL", QByteArray("/bin/bash")};
    ScopedEnvironment m_path{"PATH", (QFileInfo(QStringLiteral(DOVRIN_FAKE_CLAUDE)).absolutePath() + u':'
                                      + qEnvironmentVariable("PATH"))
                                         .toUtf8()};
    ScopedEnvironment m_fakeDir{"FAKE_CLAUDE_DIR", m_claudeDir.path().toUtf8()};
    Preferences m_preferences;
    AuthStore m_auth{m_preferences};
    std::unique_ptr<UserDatabase> m_database = std::make_unique<UserDatabase>(m_preferences);
    // Built on *m_database, so it has to be declared after it and is destroyed before it.
    std::unique_ptr<OrgConfigStore> m_configs = std::make_unique<OrgConfigStore>(*m_database, m_preferences);
    HarnessStore m_harness{m_auth};
    claude::ClaudeRunner m_runner{{}};
};

TEST_F(InsightsSheetsTest, ADigestAndARecapAreCommittedAndReadBackEachWithOneNewline)
{
    const QDateTime now = QDateTime::currentDateTime();
    struct Case
    {
        QString path;
        QString message;
        QString text;
    };
    const recap::Period period = recap::period(RecapCadence{}, now, -1);
    // One text ends in a newline and the other does not. Each must come back with exactly one
    // more, so the digest ends in two newlines and the recap in one: nothing is trimmed and
    // nothing is added conditionally.
    const Case cases[] = {
        {digest::harnessPath(now), digest::commitMessage(now), QStringLiteral("# Acme: the week\n\n- 3 PRs merged\n")},
        {recap::notesPath(period), recap::notesMessage(period), QStringLiteral("# Recap, a period")},
    };
    for (const Case &c : cases) {
        NotesSheet sheet(services(), {QStringLiteral("Notes"), acme, c.path, c.message, QStringLiteral("Rewrite it."),
                                      [text = c.text] { return text; }});
        // The sheet lives on the stack, so a close that deleted it would free memory that was
        // never allocated on the heap.
        sheet.setAttribute(Qt::WA_DeleteOnClose, false);
        sheet.show();
        ASSERT_EQ(sheet.text(), c.text);
        ASSERT_FALSE(sheet.commitButton()->isHidden());
        sheet.commitToHarness();
        settle(sheet);
        EXPECT_EQ(sheet.status(), QStringLiteral("Committed ") + c.path);
        EXPECT_EQ(harnessText(c.path), c.text + QLatin1Char('\n')) << c.path.toStdString();
    }
}

TEST_F(InsightsSheetsTest, ACommitOutlivesItsSheet)
{
    auto *sheet = new NotesSheet(services(), {QStringLiteral("Notes"), acme, QStringLiteral("digests/closed.md"),
                                              QStringLiteral("Dovrin: weekly digest, test"), QString(),
                                              [] { return QStringLiteral("kept"); }});
    sheet->show();
    sheet->commitToHarness();
    // Deleted before the event loop has turned again, so the commit is still under way and has to
    // finish without the sheet.
    delete sheet;
    // No sheet is left to ask whether it is working, so the harness itself is polled, at most 200
    // times with 50 ms between, and the loop ends as soon as the file is there.
    for (int i = 0; i < 200 && harnessText(QStringLiteral("digests/closed.md")) == QStringLiteral("<missing>"); ++i)
        QTest::qWait(50);
    EXPECT_EQ(harnessText(QStringLiteral("digests/closed.md")), QStringLiteral("kept\n"));
}

TEST_F(InsightsSheetsTest, RewriteSendsTheExactPromptAndKeepsTheEditorReadOnlyMeanwhile)
{
    reply("## Short\n\n- rewritten");
    NotesSheet sheet(services(), {QStringLiteral("Weekly digest"), QStringLiteral("nobody"), QStringLiteral("digests/x.md"),
                                  QStringLiteral("m"), digest::rewriteInstruction(), [] { return QStringLiteral("Body"); }});
    sheet.setAttribute(Qt::WA_DeleteOnClose, false);
    sheet.show();
    EXPECT_TRUE(sheet.commitButton()->isHidden()) << "no harness for that organisation";
    sheet.rewriteWithClaude();
    // Read before the event loop turns, so the status, the read-only editor and the disabled
    // button must all be set by rewriteWithClaude() itself and not by a later signal.
    EXPECT_EQ(sheet.status(), QStringLiteral("Claude is rewriting it"));
    EXPECT_TRUE(sheet.editor()->isReadOnly());
    EXPECT_FALSE(sheet.rewriteButton()->isEnabled());
    // Copying is allowed during a rewrite. It takes over the status line only until the run ends,
    // when "Rewritten by Claude" replaces "Copied".
    sheet.copy();
    EXPECT_EQ(sheet.status(), QStringLiteral("Copied"));
    settle(sheet);
    EXPECT_EQ(sheet.status(), QStringLiteral("Rewritten by Claude"));
    EXPECT_EQ(sheet.text(), QStringLiteral("## Short\n\n- rewritten"));
    EXPECT_FALSE(sheet.editor()->isReadOnly());
    // The prompt is the sheet's own instruction, a fixed sentence common to rewrites, a blank line
    // and the text as it stood before the rewrite.
    EXPECT_EQ(sentPrompt(), digest::rewriteInstruction()
                                + QStringLiteral(" Keep every fact, number and link. Use Markdown headings and bullets. "
                                                 "Reply with the text only, no preamble.\n\nBody"));

    // In this mode the reply serves as the error text: it becomes the status, while the editor
    // keeps the earlier rewrite.
    reply("it broke", "fail");
    sheet.rewriteWithClaude();
    settle(sheet);
    EXPECT_EQ(sheet.status(), QStringLiteral("it broke"));
    EXPECT_EQ(sheet.text(), QStringLiteral("## Short\n\n- rewritten")) << "a failure keeps the text";
}

TEST_F(InsightsSheetsTest, TheNotesSheetSwitchesBySegmentsBetweenDividersAndKeepsItsStatusToTwoLines)
{
    // 29 characters twelve times over, far more than two lines of a sheet 700 wide. It is trimmed
    // because the status is compared with it exactly, and a space at the end would count.
    const QByteArray failure = QByteArray("Claude could not be reached. ").repeated(12).trimmed();
    reply(failure, "fail");
    NotesSheet sheet(services(), {QStringLiteral("Weekly digest"), acme, QStringLiteral("digests/x.md"), QStringLiteral("m"),
                                  QStringLiteral("Rewrite it."), [] { return QStringLiteral("# Body"); }});
    sheet.setAttribute(Qt::WA_DeleteOnClose, false);
    sheet.resize(700, 600);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

    auto *mode = sheet.findChild<SegmentedPicker *>(QStringLiteral("notesMode"));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->labels(), (QStringList{"Preview", "Edit"}));
    EXPECT_EQ(mode->currentIndex(), 0);
    EXPECT_FALSE(sheet.editing());
    QTest::mouseClick(mode->segment(1), Qt::LeftButton);
    EXPECT_TRUE(sheet.editing());
    EXPECT_TRUE(sheet.editor()->isVisible());
    EXPECT_EQ(sheet.editor()->font().pointSizeF(), theme::font(TextStyle::Body).pointSizeF());
    EXPECT_TRUE(theme::isMonospaced(sheet.editor()->font()));
    QTest::mouseClick(mode->segment(0), Qt::LeftButton);
    EXPECT_FALSE(sheet.editing());

    // One divider under the header and one over the footer.
    int dividers = 0;
    // A divider is recognised by its shape: visible, at most one pixel high and as wide as the
    // sheet, give or take a pixel. Another full-width hairline in the sheet would raise the count.
    for (const QWidget *line : sheet.findChildren<QWidget *>())
        if (line->isVisible() && line->height() <= 1 && line->width() >= sheet.width() - 1)
            ++dividers;
    EXPECT_EQ(dividers, 2);

    sheet.rewriteWithClaude();
    settle(sheet);
    EXPECT_EQ(sheet.status(), QString::fromUtf8(failure)) << "the whole failure is kept";
    auto *status = sheet.findChild<ClampedText *>(QStringLiteral("notesStatus"));
    ASSERT_NE(status, nullptr);
    // Lets the layout take in the new status, so that the cut and the height below belong to this
    // text.
    QCoreApplication::processEvents();
    EXPECT_TRUE(status->isCut());
    // Two lines of the label's font, with 4 pixels to spare for margins.
    EXPECT_LE(status->height(), 2 * status->fontMetrics().lineSpacing() + 4);
    EXPECT_EQ(status->toolTip(), QString::fromUtf8(failure));
}

TEST_F(InsightsSheetsTest, ASpeechIsWrittenCachedByKeyAndLength)
{
    reply("We shipped the export.");
    // The cache is static and outlives each test, so an entry left by another one could answer in
    // place of Claude.
    RecapSpeechSheet::speechCache().clear();
    const RecapSpeechSheet::Content content{acme, QStringLiteral("What to say, 5 Jan - 18 Jan 2026"), std::nullopt,
                                            QStringLiteral("# Recap\n"), 4, QStringLiteral("acme|1767571200.0||0")};
    {
        RecapSpeechSheet sheet(m_runner, content);
        sheet.setAttribute(Qt::WA_DeleteOnClose, false);
        sheet.show();
        EXPECT_TRUE(sheet.working());
        settle(sheet);
        EXPECT_EQ(sheet.text(), QStringLiteral("We shipped the export."));
        EXPECT_EQ(sheet.status(),
                  QStringLiteral("Written by Claude from the period's closed issues. Read it through before you say it."));
        EXPECT_EQ(sentPrompt(), recap::speechPrompt(std::nullopt, 4, recap::SpeechLength::Normal, QString(),
                                                    QStringLiteral("# Recap\n")));
    }
    // The entry's key is the content's key, a bar and the title of the length. Normal reads "Two
    // or three minutes", Short "About a minute", so one period can hold a speech of each length.
    EXPECT_EQ(RecapSpeechSheet::speechCache().value(QStringLiteral("acme|1767571200.0||0|Two or three minutes")),
              QStringLiteral("We shipped the export."));
    // A different reply from here on, so that a speech taken from the cache can be told from one
    // written again.
    reply("Another take.");
    RecapSpeechSheet again(m_runner, content);
    again.setAttribute(Qt::WA_DeleteOnClose, false);
    again.show();
    EXPECT_FALSE(again.working()) << "found in the cache";
    EXPECT_EQ(again.text(), QStringLiteral("We shipped the export."));
    EXPECT_EQ(again.status(), QString());
    again.setLength(recap::SpeechLength::Short);
    again.write();
    settle(again);
    EXPECT_EQ(RecapSpeechSheet::speechCache().value(QStringLiteral("acme|1767571200.0||0|About a minute")),
              QStringLiteral("Another take."));
}

// While Claude writes, a spinner shows where the speech goes until there is one, and in the footer
// over a speech already there; never both, never over a speech at rest.
TEST_F(InsightsSheetsTest, ASpeechSheetShowsItsSpinnerWhereTheWorkIs)
{
    RecapSpeechSheet::speechCache().clear();
    reply("First take.");
    RecapSpeechSheet sheet(m_runner, {acme, QStringLiteral("What to say"), std::nullopt, QStringLiteral("notes"),
                                      std::nullopt, QStringLiteral("spin")});
    sheet.setAttribute(Qt::WA_DeleteOnClose, false);
    sheet.show();
    ASSERT_TRUE(sheet.working());
    EXPECT_EQ(sheet.waitingText(), QStringLiteral("Claude is writing it."));
    EXPECT_TRUE(sheet.bodySpinner()->isVisible());
    EXPECT_FALSE(sheet.footerSpinner()->isVisible());
    settle(sheet);
    EXPECT_FALSE(sheet.bodySpinner()->isVisible());
    EXPECT_FALSE(sheet.footerSpinner()->isVisible());
    reply("Second take.");
    // A speech is on screen now, so this write must leave it there and show its work in the footer
    // instead of the body.
    sheet.write();
    ASSERT_TRUE(sheet.working());
    EXPECT_EQ(sheet.text(), QStringLiteral("First take.")) << "the old speech stays while the new one is written";
    EXPECT_FALSE(sheet.bodySpinner()->isVisible());
    EXPECT_TRUE(sheet.footerSpinner()->isVisible());
    settle(sheet);
    EXPECT_FALSE(sheet.footerSpinner()->isVisible());
    reply("it broke", "fail");
    // Another key, so the cache has nothing for this sheet and its failing run is a first write.
    RecapSpeechSheet fresh(m_runner, {acme, QStringLiteral("What to say"), std::nullopt, QStringLiteral("notes"),
                                      std::nullopt, QStringLiteral("other")});
    fresh.setAttribute(Qt::WA_DeleteOnClose, false);
    fresh.show();
    settle(fresh);
    EXPECT_EQ(fresh.waitingText(), QStringLiteral("Nothing written yet.")) << "a failed first write";
    EXPECT_EQ(fresh.status(), QStringLiteral("it broke"));
    EXPECT_FALSE(fresh.bodySpinner()->isVisible());
}

// The field for what to work in grows with its text from one line to three, then scrolls.
TEST_F(InsightsSheetsTest, ASpeechSheetsContextFieldGrowsToThreeLines)
{
    RecapSpeechSheet::speechCache().clear();
    // Filled beforehand, so the sheet finds its speech when shown and no run of Claude starts
    // while heights are measured.
    RecapSpeechSheet::speechCache().insert(QStringLiteral("grow|Two or three minutes"), QStringLiteral("Cached."));
    RecapSpeechSheet sheet(m_runner, {acme, QStringLiteral("What to say"), std::nullopt, QStringLiteral("notes"),
                                      std::nullopt, QStringLiteral("grow")});
    sheet.setAttribute(Qt::WA_DeleteOnClose, false);
    sheet.show();
    QPlainTextEdit *field = sheet.contextField();
    const int one = field->height();
    sheet.setContext(QStringLiteral("release\nnewcomer"));
    const int two = field->height();
    sheet.setContext(QStringLiteral("release\nnewcomer\nincident"));
    const int three = field->height();
    sheet.setContext(QStringLiteral("release\nnewcomer\nincident\nand more\nand more"));
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_EQ(field->height(), three) << "no taller than three lines";
}

// A speech on screen reads as written, its lines further apart than the font sets them; Copy puts
// it on the clipboard and says so until the next write, and a failed rewrite keeps it.
TEST_F(InsightsSheetsTest, ASpeechIsShownSpacedCopiedAndKeptThroughAFailedRewrite)
{
    RecapSpeechSheet::speechCache().clear();
    // The angle brackets and the ampersand would vanish or change if the label took the speech for
    // markup, so the round trip below catches missing escaping.
    const QString speech = QStringLiteral("We shipped <the> export & more.\n\nThanks, Ann.");
    RecapSpeechSheet::speechCache().insert(QStringLiteral("said|Two or three minutes"), speech);
    RecapSpeechSheet sheet(m_runner, {acme, QStringLiteral("What to say"), std::nullopt, QStringLiteral("notes"),
                                      std::nullopt, QStringLiteral("said")});
    sheet.setAttribute(Qt::WA_DeleteOnClose, false);
    sheet.show();
    ASSERT_FALSE(sheet.working()) << "found in the cache";

    auto *label = sheet.findChild<QLabel *>(QStringLiteral("speechText"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->font(), theme::font(TextStyle::Title3));
    QTextDocument shown;
    // Parses the label's rich text into a document, to compare its plain text and read the line
    // height from its first block.
    shown.setHtml(label->text());
    EXPECT_EQ(shown.toPlainText(), speech) << "no markup of the speech is read as such";
    const QTextBlockFormat lines = shown.begin().blockFormat();
    EXPECT_EQ(lines.lineHeightType(), int(QTextBlockFormat::ProportionalHeight));
    const double natural = QFontMetricsF(label->font()).lineSpacing();
    // A proportional height is a percentage of the font's own spacing. With a natural spacing of
    // 24, 125 percent gives 30, which is 6 more. One percent of the spacing is allowed because the
    // percentage may be rounded.
    EXPECT_NEAR(lines.lineHeight() / 100.0 * natural - natural, 6.0, natural / 100.0) << "6 points between lines";

    auto *copy = [&sheet] {
        for (QPushButton *button : sheet.findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("Copy"))
                return button;
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return static_cast<QPushButton *>(nullptr);
    }();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->isEnabled());
    // A known text goes in first, so a Copy that does nothing cannot pass on what the clipboard
    // held already.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(copy, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), speech);
    EXPECT_EQ(sheet.status(), QStringLiteral("Copied"));

    reply("it broke", "fail");
    sheet.write();
    EXPECT_EQ(sheet.status(), QString()) << "a write clears the line";
    settle(sheet);
    EXPECT_EQ(sheet.status(), QStringLiteral("it broke"));
    EXPECT_EQ(sheet.text(), speech) << "the speech stays on screen";
    // A failed write must not replace or remove the cached speech either.
    EXPECT_EQ(RecapSpeechSheet::speechCache().value(QStringLiteral("said|Two or three minutes")), speech);
    EXPECT_TRUE(copy->isEnabled());
}

TEST_F(InsightsSheetsTest, ASpeechWrittenAfterItsSheetClosedLandsInTheCache)
{
    reply("Said after closing.");
    RecapSpeechSheet::speechCache().clear();
    auto *sheet = new RecapSpeechSheet(m_runner, {acme, QStringLiteral("What to say"), QStringLiteral("Ann"),
                                                  QStringLiteral("notes"), std::nullopt, QStringLiteral("k")});
    sheet->show();
    ASSERT_TRUE(sheet->working());
    // The run is still going, so its result has to reach the cache without the sheet that asked
    // for it.
    delete sheet;
    const QString key = QStringLiteral("k|Two or three minutes");
    for (int i = 0; i < 600 && !RecapSpeechSheet::speechCache().contains(key); ++i)
        QTest::qWait(50);
    EXPECT_EQ(RecapSpeechSheet::speechCache().value(key), QStringLiteral("Said after closing."));
    EXPECT_TRUE(sentPrompt().contains(QStringLiteral("You're writing it for Ann to say about their own work")));
}

} // namespace
