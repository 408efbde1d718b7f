// The activity pane, its rows, the plan and helper sheets, the agents page and its cards,
// offscreen over a store whose transcripts are read from files the test writes.
#include "sessions/views/ActivityRow.h"
#include "platform/Theme.h"
#include "ui/ClampedText.h"
#include "foundation/Dates.h"
#include "sessions/views/AgentsPage.h"
#include "sessions/views/HelperSheet.h"
#include "sessions/views/PlanSheet.h"
#include "sessions/views/SessionCard.h"
#include "sessions/views/SessionActivityPane.h"
#include "sessions/views/SessionEmptyState.h"
#include "ui/MarkdownText.h"
#include "ui/PathLabel.h"
#include "platform/Theme.h"

#include "claude/QuestionField.h"
#include "foundation/Files.h"
#include "platform/Preferences.h"
#include "sessions/SessionStore.h"
#include "sessions/TranscriptLines.h"
#include "sessions/WaitUntil.h"
#include "support/QtPrinters.h"
#include "support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QToolButton>

namespace {

using Event = SessionTranscript::Event;
using Kind = SessionTranscript::EventKind;

// Stands in for a session's terminal without starting a process. Text and keys go into one list
// owned by the test, so the order in which they were sent can be checked across all terminals.
class TypedTerminal final : public sessions::SessionTerminalHandle
{
public:
    explicit TypedTerminal(QStringList &typed) : m_typed(typed) {}
    // The arguments are ignored. Being started only means that isRunning() turns true.
    void start(const QString &, const QStringList &, const QStringList &, const QString &, const QString &) override
    {
        running = true;
    }
    bool isRunning() const override { return running; }
    // Claude is what runs in it, unless a test says otherwise.
    std::optional<bool> runsClaude() const override { return claude; }
    // Holds three answers: yes, no, and nullopt for unknown.
    std::optional<bool> claude = true;
    void sendText(const QString &text) override { m_typed.append(text); }
    void sendKeys(const QString &keys) override { m_typed.append(keys); }
    void terminate() override { running = false; }
    // Public so that a test can stop the terminal behind the store's back, without terminate().
    bool running = false;

private:
    QStringList &m_typed;
};

// Each event made here has the same id and no time, so a test that needs a time sets `at`
// afterwards. A missing `failed` differs from false: it means no result has been given.
Event event(Kind kind, const QString &text, std::optional<bool> failed = std::nullopt)
{
    return Event{QStringLiteral("e"), std::move(kind), std::nullopt, text, failed};
}

// Puts the views over a real store with a temporary HOME, where transcripts are looked for, and
// with terminals that only record what is typed.
class ActivityViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The store is told that the application isn't in front, whatever the machine running the
        // tests is doing.
        store.setApplicationActiveProbe([] { return false; });
        // The store owns each terminal it asks for. The raw pointers kept in `terminals`, in the
        // order of creation, are for reaching into them and are valid only as long as the store
        // keeps the terminals.
        store.setTerminalFactory([this] {
            auto terminal = std::make_unique<TypedTerminal>(typed);
            terminals.append(terminal.get());
            return terminal;
        });
    }

    CodeSession add(int number, const QString &org = QStringLiteral("acme"), std::optional<QUuid> parent = std::nullopt)
    {
        CodeSession s;
        s.id = QUuid::createUuid();
        s.issue = IssueReference{org, QStringLiteral("I_%1").arg(number), number, QStringLiteral("Fix login"),
                                 org + QStringLiteral("/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/%1").arg(number))};
        s.repo = org + QStringLiteral("/api");
        s.branch = QStringLiteral("%1-fix-login").arg(number);
        // The number is added as seconds, so sessions with different numbers get creation times in
        // the order of their numbers, even when made within the same instant.
        s.createdAt = QDateTime::currentDateTimeUtc().addSecs(number);
        // A parent makes the session a helper, and its role is then "Tests" until a test changes
        // it.
        s.parentID = parent;
        if (parent)
            s.role = QStringLiteral("Tests");
        store.addSession(s);
        return s;
    }

    // Gives the session a running terminal through the factory above. Adding a session alone
    // leaves it stopped.
    void run(const CodeSession &session) { store.ensureTerminal(session); }

    // The session's transcript, written and read by the store's polling.
    void transcript(const CodeSession &session, const QByteArray &content, qsizetype events)
    {
        // The file is named after the session's id without braces and is replaced as a whole, so a
        // test that adds to a transcript passes the earlier lines again.
        files::writeAtomically(home.path() + QStringLiteral("/.claude/projects/-work/")
                                   + session.id.toString(QUuid::WithoutBraces) + QStringLiteral(".jsonl"),
                               content);
        // `events` must be the exact total. A tool's result is not counted, as it completes the
        // event of its tool use. A failed assertion leaves only this helper, and the test that
        // called it goes on.
        ASSERT_TRUE(waitUntil([&] {
            store.poll();
            return store.transcripts().value(session.id).events.size() == events;
        }));
        // Lets the views handle what the store announced before the test looks at them.
        QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    ScopedEnvironment homeVariable{"HOME", home.path().toUtf8()};
    Preferences preferences;
    SessionStore store{preferences, nullptr};
    QStringList typed;
    QList<TypedTerminal *> terminals;
    SessionsEnvironment environment{store, preferences};
};

} // namespace

TEST(ActivityRowLooks, IconTitleAndTintByKind)
{
    struct Case
    {
        Event event;
        QString icon;
        QString title;
        bool red;
    };
    // Tool names are matched whole and by case: "edit" and "Bashful" get the general wrench, not
    // the icons of Edit and Bash. Only a result of true counts as failed; no result and false look
    // the same.
    const Case cases[] = {
        {event(Kind::prompt(), QStringLiteral("Fix it")), QStringLiteral("person.fill"), QStringLiteral("You"), false},
        {event(Kind::reply(), QStringLiteral("Done")), QStringLiteral("sparkle"), QStringLiteral("Claude"), false},
        {event(Kind::tool(QStringLiteral("Bash")), QStringLiteral("npm test")), QStringLiteral("terminal"), QStringLiteral("Bash"), false},
        {event(Kind::tool(QStringLiteral("Bash")), QStringLiteral("npm test"), false), QStringLiteral("terminal"), QStringLiteral("Bash"), false},
        {event(Kind::tool(QStringLiteral("Bash")), QStringLiteral("npm test"), true), QStringLiteral("terminal"), QStringLiteral("Bash, failed"), true},
        {event(Kind::tool(QStringLiteral("MultiEdit")), QString()), QStringLiteral("pencil"), QStringLiteral("MultiEdit"), false},
        {event(Kind::tool(QStringLiteral("NotebookEdit")), QString()), QStringLiteral("pencil"), QStringLiteral("NotebookEdit"), false},
        {event(Kind::tool(QStringLiteral("Read")), QString()), QStringLiteral("doc.text"), QStringLiteral("Read"), false},
        {event(Kind::tool(QStringLiteral("Glob")), QString()), QStringLiteral("magnifyingglass"), QStringLiteral("Glob"), false},
        {event(Kind::tool(QStringLiteral("AskUserQuestion")), QString()), QStringLiteral("questionmark.bubble"), QStringLiteral("AskUserQuestion"), false},
        {event(Kind::tool(QStringLiteral("Agent")), QString()), QStringLiteral("person.2"), QStringLiteral("Agent"), false},
        {event(Kind::tool(QStringLiteral("WebSearch")), QString()), QStringLiteral("globe"), QStringLiteral("WebSearch"), false},
        {event(Kind::tool(QStringLiteral("edit")), QString()), QStringLiteral("wrench.and.screwdriver"), QStringLiteral("edit"), false},
        {event(Kind::tool(QStringLiteral("Bashful")), QString()), QStringLiteral("wrench.and.screwdriver"), QStringLiteral("Bashful"), false},
        {event(Kind::tool(QStringLiteral("Tool")), QString()), QStringLiteral("wrench.and.screwdriver"), QStringLiteral("Tool"), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ActivityRow::icon(c.event), c.icon) << c.title.toStdString();
        EXPECT_EQ(ActivityRow::title(c.event), c.title);
        // For the other rows it is enough that the tint is not this red; which colour they have
        // isn't checked.
        EXPECT_EQ(ActivityRow::tint(c.event) == QColor(208, 59, 59), c.red) << c.title.toStdString();
    }
}

TEST(ActivityRowLooks, BodyTimeAndLineLimits)
{
    Event empty = event(Kind::tool(QStringLiteral("Read")), QString());
    // Without text or time the row makes no label at all, so callers must expect null from both
    // accessors.
    ActivityRow bare(empty);
    EXPECT_EQ(bare.bodyLabel(), nullptr);
    EXPECT_EQ(bare.timeLabel(), nullptr);

    QStringList forty;
    for (int i = 1; i <= 40; ++i)
        forty.append(QString::number(i));
    // Forty short lines against a message's limit of eight: the text keeps seven line feeds,
    // because the last line shown has none after it.
    Event reply = event(Kind::reply(), forty.join(u'\n'));
    reply.at = QDateTime(QDate(2026, 3, 2), QTime(9, 5), Qt::LocalTime);
    ActivityRow row(reply);
    ASSERT_TRUE(row.bodyLabel());
    EXPECT_TRUE(row.bodyLabel()->text().startsWith(QStringLiteral("1\n2\n")));
    EXPECT_EQ(row.bodyLabel()->text().count(u'\n'), 7) << "eight lines";
    EXPECT_TRUE(row.bodyLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    ASSERT_TRUE(row.timeLabel());
    // Compared through the same formatter, since the way a time is written depends on the locale.
    EXPECT_EQ(row.timeLabel()->text(), dates::shortTime(QTime(9, 5)));

    Event threeLines = event(Kind::tool(QStringLiteral("Bash")), QStringLiteral("a\nb\nc"));
    ActivityRow tool(threeLines);
    ASSERT_TRUE(tool.bodyLabel());
    // A tool gets two lines. The third is dropped and the ellipsis is put straight after the "b".
    EXPECT_EQ(tool.bodyLabel()->text(), QStringLiteral("a\nb") + QChar(0x2026));
    // A tool's text in the caption's size, monospaced; a message's in the callout font.
    EXPECT_TRUE(theme::isMonospaced(tool.bodyLabel()->font()));
    EXPECT_EQ(tool.bodyLabel()->font().pixelSize(), theme::textSize(TextStyle::Caption));
    EXPECT_EQ(row.bodyLabel()->font().pixelSize(), theme::textSize(TextStyle::Callout));
    EXPECT_FALSE(theme::isMonospaced(row.bodyLabel()->font()));
}

// A body is cut at its lines as drawn: one long command or paragraph holds no line feed, yet wraps
// over many lines in the narrow pane.
TEST(ActivityRowLooks, LongTextsAreCutAtTheirDrawnLines)
{
    const QString words = QStringLiteral("word ").repeated(200).trimmed();
    // Tools and messages have different limits, and a prompt and a reply share one.
    const std::pair<Kind, int> cases[] = {{Kind::tool(QStringLiteral("Bash")), ActivityRow::toolLines},
                                          {Kind::prompt(), ActivityRow::messageLines},
                                          {Kind::reply(), ActivityRow::messageLines}};
    for (const auto &[kind, lines] : cases) {
        ActivityRow row(event(kind, words));
        // The cut depends on the width and the font, so the row must have a size, be shown and
        // have its events handled before the text is read.
        row.resize(360, 200);
        row.show();
        QCoreApplication::processEvents();
        ClampedText *body = row.bodyLabel();
        ASSERT_TRUE(body);
        // The text shown has a line feed put in at each drawn line end, though the source has
        // none. That is why counting them gives the number of lines less one.
        EXPECT_EQ(body->text().count(u'\n'), lines - 1) << lines;
        EXPECT_TRUE(body->text().endsWith(QChar(0x2026)));
        EXPECT_TRUE(body->isCut());
        EXPECT_EQ(body->toolTip(), words) << "the whole text on hover";
        // The row asks for the cut lines' height only (with its header line), not the whole text's.
        EXPECT_LE(row.heightForWidth(360), body->fontMetrics().lineSpacing() * (lines + 3)) << lines;
    }
    // A text that fits must come through unchanged, with no ellipsis.
    ActivityRow shortRow(event(Kind::tool(QStringLiteral("Bash")), QStringLiteral("npm test")));
    shortRow.resize(360, 200);
    shortRow.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(shortRow.bodyLabel()->text(), QStringLiteral("npm test"));
    EXPECT_FALSE(shortRow.bodyLabel()->isCut());
}

TEST(ActivityDuration, HoursAndMinutesOnly)
{
    // Seconds are dropped, not rounded: 59 gives 0m and 600.9 gives 10m. A zero part is left out
    // beside hours, so 7200 is 2h while 3900 is 1h 5m, and hours don't turn into days, so 90000 is
    // 25h.
    const std::pair<double, QString> cases[] = {{0, QStringLiteral("0m")},       {59, QStringLiteral("0m")},
                                                {7200, QStringLiteral("2h")},    {3900, QStringLiteral("1h 5m")},
                                                {600.9, QStringLiteral("10m")}, {90000, QStringLiteral("25h")}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(activityDurationText(seconds), text) << seconds;
}

TEST_F(ActivityViews, APaneWithoutTranscriptShowsTheAgentsAndAPlaceholder)
{
    const CodeSession session = add(7);
    SessionActivityPane pane(environment, session);
    // The sections for facts and plans are missing, since both are filled from a transcript.
    EXPECT_EQ(pane.sectionTitles(), (QStringList{QStringLiteral("Agents on #7"), QStringLiteral("Activity")}));
    ASSERT_TRUE(pane.activityPlaceholder());
    EXPECT_EQ(pane.activityPlaceholder()->text(), QStringLiteral("Start the session to see what claude has been doing."));
    EXPECT_TRUE(pane.agentRows().isEmpty());
    EXPECT_TRUE(pane.reviewButton()->isEnabled());
    EXPECT_TRUE(pane.addHelperButton()->isEnabled());
    run(session);
    // The pane follows the store on its own, so the placeholder is fetched again at each try: it
    // may be gone or be another label by then.
    ASSERT_TRUE(waitUntil([&] { return pane.activityPlaceholder()
                                       && pane.activityPlaceholder()->text() == u"Claude's activity shows here as it works."; }));
}

TEST_F(ActivityViews, ActivityRowsFromATranscript)
{
    const CodeSession session = add(7);
    run(session);
    SessionActivityPane pane(environment, session);
    // Six lines make four events, because the two results are folded into their tool uses. The
    // first result is a failure. The second tool writes a Markdown file in a folder named plans,
    // which is what brings up the Plans section.
    transcript(session,
               lines::prompt("10:00:00", QStringLiteral("Fix the login")) + lines::toolUse("10:00:02", "t1", "Bash", R"({"command":"npm test"})")
                   + lines::toolResult("10:00:04", "t1", true) + lines::toolUse("10:00:05", "t2", "Write", R"({"file_path":"/w/plans/login.md","content":"x"})")
                   + lines::toolResult("10:00:06", "t2") + lines::reply("10:00:07", QStringLiteral("Wrote a plan.")),
               4);
    ASSERT_TRUE(waitUntil([&] { return pane.activityRows().size() == 4; }));
    QStringList titles;
    for (QWidget *row : pane.activityRows())
        titles.append(static_cast<ActivityRow *>(row)->titleLabel()->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("You"), QStringLiteral("Bash, failed"), QStringLiteral("Write"), QStringLiteral("Claude")}));
    // The order of the sections is part of what is checked: facts first, then plans, agents and
    // the activity itself.
    EXPECT_EQ(pane.sectionTitles(), (QStringList{QStringLiteral("Claude Code"), QStringLiteral("Plans"), QStringLiteral("Agents on #7"),
                                                 QStringLiteral("Activity")}));
    QStringList labels;
    for (const auto &[label, value] : pane.summaryRows())
        labels.append(label);
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Model"), QStringLiteral("Cost"), QStringLiteral("Working"), QStringLiteral("Waiting on you"),
                                   QStringLiteral("Files edited"), QStringLiteral("Context"), QStringLiteral("Last test or build")}));
    // The rows are read by position, which the list of labels above has just settled: index 4 is
    // the edited files and index 6 the last test or build.
    EXPECT_EQ(pane.summaryRows()[4].second, QStringLiteral("1"));
    EXPECT_EQ(pane.summaryRows()[6].second, QStringLiteral("Failed")) << "npm test failed";
    ASSERT_EQ(pane.readButtons().size(), 1);

    // Plans: Approve types the sentence; Request Changes the heading and the text as typed.
    EXPECT_FALSE(pane.requestChangesButton()->isEnabled());
    // Spaces and line feeds alone are not a request, so the button stays off.
    pane.planField()->setPlainText(QStringLiteral(" \n "));
    EXPECT_FALSE(pane.requestChangesButton()->isEnabled());
    // The leading spaces are there to show that the text is sent as typed, not trimmed.
    pane.planField()->setPlainText(QStringLiteral("  Drop step 3"));
    ASSERT_TRUE(pane.requestChangesButton()->isEnabled());
    pane.requestChangesButton()->click();
    pane.approveButton()->click();
    // Both buttons type into the same terminal, so the list also shows the order of the clicks.
    EXPECT_EQ(typed, (QStringList{QStringLiteral("Changes to the plan before you start:\n\n  Drop step 3"), SessionActivityPane::approvalText}));
    EXPECT_TRUE(pane.planField()->toPlainText().isEmpty());

    // Read opens the plan's sheet; Escape closes it, also while it still reads.
    pane.readButtons().first()->click();
    auto *sheet = qobject_cast<PlanSheet *>(pane.openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->titleLabel()->text(), QStringLiteral("login.md"));
    QTest::keyClick(sheet, Qt::Key_Escape);
    // The sheet may be let go of only after the key press has been handled, so its absence is
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return pane.openSheet() == nullptr; }));

    // Text alone doesn't enable the button: there must be a running terminal to type into. The
    // text is set after the stop because the button's state is worked out again when the text
    // changes.
    terminals.first()->running = false;
    pane.planField()->setPlainText(QStringLiteral("More"));
    EXPECT_FALSE(pane.requestChangesButton()->isEnabled());
}

TEST_F(ActivityViews, AFreshTranscriptShowsOnlyTheAlwaysShownFacts)
{
    const CodeSession session = add(7);
    run(session);
    SessionActivityPane pane(environment, session);
    files::writeAtomically(home.path() + QStringLiteral("/.claude/projects/-work/") + session.id.toString(QUuid::WithoutBraces)
                               + QStringLiteral(".jsonl"),
                           lines::prompt("10:00:00", QStringLiteral("Go")));
    // Waits for the pane's rows and not just for the store to have read the file, as the rows are
    // what is checked below.
    ASSERT_TRUE(waitUntil([&] {
        store.poll();
        return !pane.summaryRows().isEmpty();
    }));
    QStringList labels;
    for (const auto &[label, value] : pane.summaryRows())
        labels.append(label);
    // Model, Context and the last test or build are left out while nothing is known about them.
    // These four have a meaningful zero and show at once.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Cost"), QStringLiteral("Working"), QStringLiteral("Waiting on you"),
                                   QStringLiteral("Files edited")}));
    // The zero is written with the locale's own decimal sign, so the expected text is made the
    // same way.
    EXPECT_TRUE(pane.summaryRows()[0].second.contains(QLocale().toString(0.0, 'f', 2))) << "two fraction digits";
    EXPECT_EQ(pane.summaryRows()[1].second, QStringLiteral("0m"));
    EXPECT_EQ(pane.summaryRows()[2].second, QStringLiteral("0m"));
    EXPECT_EQ(pane.summaryRows()[3].second, QStringLiteral("0"));
}

TEST_F(ActivityViews, AReviewersFindingsGoToItsParentsComments)
{
    const CodeSession parent = add(7);
    // The last argument makes the helper a reviewer, which is what gives its pane the section for
    // findings.
    const auto reviewer = sessionagents::startHelper(store, parent.id, QStringLiteral("Review"), QStringLiteral("p"), true);
    run(*reviewer);
    SessionActivityPane pane(environment, *reviewer);
    ASSERT_FALSE(pane.reviewWaitingLabel()) << "no transcript yet: no review section";
    // A reply without a block of findings leaves the review unfinished, so the waiting text must
    // show.
    transcript(*reviewer, lines::prompt("10:00:00", QStringLiteral("p")) + lines::reply("10:00:05", QStringLiteral("Looking.")), 2);
    ASSERT_TRUE(waitUntil([&] { return pane.reviewWaitingLabel() != nullptr; }));
    EXPECT_EQ(pane.reviewWaitingLabel()->text(),
              QStringLiteral("When the review's done, its findings show here, to add to the comments on #7's changes."));
    // The pane's own session isn't in its list. The parent is there and stopped, since it was
    // never given a terminal.
    EXPECT_EQ(pane.agentRows(), (QList<std::pair<QString, QString>>{{QStringLiteral("Main session"), QStringLiteral("Stopped")}}));

    // The findings are read from a JSON block in a reply. The second one has no line number, so
    // its place is the path alone: "b.c" where the first has "a.c:3".
    transcript(*reviewer,
               lines::prompt("10:00:00", QStringLiteral("p")) + lines::reply("10:00:05", QStringLiteral("Looking."))
                   + lines::reply("10:01:00", QStringLiteral("```json\n[{\"path\":\"a.c\",\"line\":3,\"comment\":\"Leak.\"},{\"path\":\"b.c\",\"comment\":\"Name.\"}]\n```"),
                                  "a-2"),
               3);
    ASSERT_TRUE(waitUntil([&] { return pane.findingTexts().size() == 2; }));
    EXPECT_EQ(pane.findingTexts(), (QStringList{QStringLiteral("a.c:3\nLeak."), QStringLiteral("b.c\nName.")}));
    // Each finding: its place in the caption's size, monospaced, over its comment in the callout font.
    const QList<QLabel *> places = pane.findChildren<QLabel *>(QStringLiteral("findingLocation"));
    ASSERT_EQ(places.size(), 2);
    EXPECT_EQ(places[0]->text(), QStringLiteral("a.c:3"));
    EXPECT_TRUE(theme::isMonospaced(places[0]->font()));
    EXPECT_EQ(places[0]->font().pixelSize(), theme::textSize(TextStyle::Caption));
    const QList<QLabel *> comments = pane.findChildren<QLabel *>(QStringLiteral("findingComment"));
    ASSERT_EQ(comments.size(), 2);
    EXPECT_EQ(comments[1]->text(), QStringLiteral("Name."));
    EXPECT_EQ(comments[1]->font().pixelSize(), theme::textSize(TextStyle::Callout));
    // Each click adds both findings again: nothing filters out repeats, so the parent ends with
    // four drafts. The label counts one click's additions and still says 2.
    pane.addToCommentsButton()->click();
    pane.addToCommentsButton()->click();
    ASSERT_TRUE(pane.importedLabel());
    EXPECT_EQ(pane.importedLabel()->text(), QStringLiteral("Added 2"));
    // The drafts are kept under the parent's id, not the reviewer's, because they are comments on
    // the parent's changes.
    EXPECT_EQ(store.drafts().value(parent.id).size(), 4);
}

TEST_F(ActivityViews, AHelpersPaneListsTheMainSessionFirstAndAddsSiblings)
{
    const CodeSession parent = add(1234);
    const CodeSession helper = add(1234, QStringLiteral("acme"), parent.id);
    CodeSession other = add(1234, QStringLiteral("acme"), parent.id);
    // Changes only the store's copy. The local `other` keeps the role "Tests" and is used for its
    // id alone from here on.
    store.updateSession(other.id, [](CodeSession &s) { s.role = QStringLiteral("Docs"); });
    store.applyState(SessionState::working, other.id);
    SessionActivityPane pane(environment, helper);
    // The helper whose pane this is isn't listed. The main session comes first, then the sibling
    // with its own role and state.
    EXPECT_EQ(pane.agentRows(), (QList<std::pair<QString, QString>>{{QStringLiteral("Main session"), QStringLiteral("Stopped")},
                                                                    {QStringLiteral("Docs"), QStringLiteral("Working")}}));
    pane.agentButtons()[1]->click();
    EXPECT_EQ(store.selectedTab(), other.id);

    pane.addHelperButton()->click();
    auto *sheet = qobject_cast<HelperSheet *>(pane.openSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->roleField()->text(), QStringLiteral("Tests"));
    // The number must appear as 1234, without a group separator that a locale might put in.
    EXPECT_TRUE(sheet->promptField()->toPlainText().startsWith(QStringLiteral("You're helping on acme/api#1234, \"Fix login\".")));
    EXPECT_TRUE(sheet->footer()->text().startsWith(QStringLiteral("It works in #1234's folder on 1234-fix-login, beside")));
    sheet->promptField()->setPlainText(QStringLiteral(" \n"));
    EXPECT_FALSE(sheet->startButton()->isEnabled());
    sheet->promptField()->setPlainText(QStringLiteral("  Write the docs"));
    // An empty role isn't refused: the new session gets the name "Helper". The prompt is kept with
    // its leading spaces.
    sheet->roleField()->clear();
    sheet->start();
    const QList<CodeSession> helpers = store.helpers(parent.id);
    // The two made above and the new one. All hang on the same parent, although the sheet was
    // opened from a helper's pane.
    ASSERT_EQ(helpers.size(), 3) << "a sibling, not a grandchild";
    const auto made = std::ranges::find(helpers, std::optional(QStringLiteral("Helper")), &CodeSession::role);
    ASSERT_NE(made, helpers.end());
    EXPECT_EQ(made->prompt, QStringLiteral("  Write the docs"));
    EXPECT_FALSE(made->isReviewer);

    // A review starts straight from the button, with no sheet in between.
    pane.reviewButton()->click();
    // The list is kept in a variable because the iterator found below points into it.
    const QList<CodeSession> after = store.helpers(parent.id);
    const auto found = std::ranges::find(after, true, &CodeSession::isReviewer);
    ASSERT_NE(found, after.end());
    const CodeSession reviewer = *found;
    EXPECT_TRUE(reviewer.isReviewer);
    EXPECT_EQ(reviewer.role, QStringLiteral("Review"));
    // The prompt is built from the main session, even when the review is asked for from a helper's
    // pane.
    EXPECT_EQ(reviewer.prompt, sessionagents::reviewHelperPrompt(parent));
}

TEST_F(ActivityViews, ThePlanSheetReadsTheFileWhereTheSessionRuns)
{
    // The path goes into the script in single quotes, with its apostrophe escaped, so the shell
    // takes it as one word.
    EXPECT_EQ(PlanSheet::readScript(QStringLiteral("/w/it's/plans/a.md")), QStringLiteral("cat '/w/it'\\''s/plans/a.md'"));
    // The apostrophe is in the real path too, so the quoting is tried by a shell and not only
    // compared as text.
    const QString path = home.path() + QStringLiteral("/it's/plans/login.md");
    files::writeAtomically(path, "# Login\n\n- [x] step one\n");
    CodeSession session = add(7);
    {
        // Reading starts with the sheet's construction and ends later, so `isReading` must be true
        // right away, before any event is handled.
        PlanSheet sheet(session, path);
        EXPECT_TRUE(sheet.isReading());
        ASSERT_TRUE(waitUntil([&] { return !sheet.isReading(); }));
        EXPECT_EQ(sheet.text(), QStringLiteral("# Login\n\n- [x] step one\n"));
        EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("login.md"));
    }
    {
        // An empty plan is a page with nothing on it, not a failure.
        const QString empty = home.path() + QStringLiteral("/plans/empty.md");
        files::writeAtomically(empty, QByteArray());
        PlanSheet sheet(session, empty);
        ASSERT_TRUE(waitUntil([&] { return !sheet.isReading(); }));
        EXPECT_EQ(sheet.text(), QString());
        EXPECT_FALSE(sheet.error());
    }
    {
        // When cat fails, what it printed to standard error becomes the sheet's message.
        PlanSheet sheet(session, home.path() + QStringLiteral("/gone.md"));
        ASSERT_TRUE(waitUntil([&] { return !sheet.isReading(); }));
        ASSERT_TRUE(sheet.error());
        EXPECT_TRUE(sheet.error()->contains(QStringLiteral("No such file"))) << sheet.error()->toStdString();
    }
    {
        // A failed read with no output at all leaves nothing to quote, so the sheet falls back to
        // a sentence of its own.
        PlanSheet sheet(session, path, nullptr, [](QString, sessionshell::Runner) -> QCoro::Task<sessionshell::ShellResult> {
            co_return sessionshell::ShellResult{false, {}, {}};
        });
        ASSERT_TRUE(waitUntil([&] { return !sheet.isReading(); }));
        EXPECT_EQ(sheet.error(), QStringLiteral("Couldn't read the plan."));
    }
    session.connect = QStringLiteral("mosh box");
    // No command can be run over this connection, so the error is there as soon as the sheet is
    // made, with nothing to wait for.
    PlanSheet unreachable(session, path);
    EXPECT_EQ(unreachable.error(), QStringLiteral("This session's box can't be reached from here."));
}

namespace {

//! A plan read that waits until `release` is renamed, as a slow server would, noting what it was
//! asked. A free function, so that its state outlives the sheet that asked.
struct HeldRead
{
    // Answers the read when triggered (a public signal: QCoro's wait on a private one passes a
    // null QPrivateSignal reference).
    QAction release;
    // Empty until the first read, so a sheet that didn't ask for the file can be told from one
    // that asked in the wrong place.
    std::optional<sessionshell::Runner> used;
    QString script;
    // Counts the reads that got past their wait, over all sheets that use this state.
    int answered = 0;
};

// The script and the runner are taken by value, so they live in the coroutine's own frame while it
// waits. `held` is only pointed to and must outlive each read.
QCoro::Task<sessionshell::ShellResult> heldRead(QString script, sessionshell::Runner runner, HeldRead *held)
{
    // Noted before the wait, so the test can check what was asked while the answer is still held
    // back.
    held->script = std::move(script);
    held->used = std::move(runner);
    co_await qCoro(&held->release, &QAction::triggered);
    // Counted after the wait, which shows that the read was resumed even when its sheet no longer
    // exists.
    ++held->answered;
    co_return sessionshell::ShellResult{true, QByteArrayLiteral("# Remote plan\n"), {}};
}

} // namespace

TEST_F(ActivityViews, AServerSessionsPlanIsReadThroughSshAndEscapeClosesTheSheetWhileItReads)
{
    CodeSession session = add(8);
    session.connect = QStringLiteral("ssh -p 2222 dev@box");
    // The runner is worked out from the same session that the sheet gets, and it must name an ssh
    // connection for the comparison below to mean anything.
    const std::optional<sessionshell::Runner> expected = sessionshell::sessionRunner(session);
    ASSERT_TRUE(expected && expected->ssh);
    // Declared before the sheets and so destroyed after them, since reads still waiting hold a
    // pointer to it.
    HeldRead held;
    // The lambda only passes the call on and is no coroutine itself. A coroutine lambda would find
    // its captures through the lambda object, which may be gone when it resumes.
    const PlanSheet::Reader reader = [&held](QString script, sessionshell::Runner runner) {
        return heldRead(std::move(script), std::move(runner), &held);
    };
    {
        PlanSheet sheet(session, QStringLiteral("/srv/work/plans/remote.md"), nullptr, reader);
        EXPECT_EQ(held.used, expected) << "the file is read on the session's server";
        EXPECT_EQ(held.script, QStringLiteral("cat '/srv/work/plans/remote.md'"));
        static_cast<QDialog &>(sheet).show(); // as the pane presents it
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_TRUE(sheet.isReading());
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
        // What arrives after the sheet was closed lands nowhere visible and harms nothing.
        held.release.trigger();
        ASSERT_TRUE(waitUntil([&] { return !sheet.isReading(); }));
        EXPECT_EQ(sheet.text(), QStringLiteral("# Remote plan\n"));
        EXPECT_FALSE(sheet.isVisible());
    }
    {
        // A sheet that is gone before the server answers is simply not written to.
        auto sheet = std::make_unique<PlanSheet>(session, QStringLiteral("/srv/work/plans/remote.md"), nullptr, reader);
        // Destroyed while its read is waiting. The read must then finish without touching the
        // sheet.
        sheet.reset();
        held.release.trigger();
        QCoreApplication::processEvents();
        // One answer from the first sheet's read and one from this one's, although this sheet had
        // been destroyed.
        EXPECT_EQ(held.answered, 2);
    }
}

TEST(AgentsPageWords, NothingWaiting)
{
    // Zero, one and several each have their own wording. With none at work the sentence about
    // working agents is left out.
    EXPECT_EQ(AgentsPage::nothingWaitingText(0),
              QStringLiteral("When an agent asks something or finishes its turn, it shows here with what led up to it."));
    EXPECT_EQ(AgentsPage::nothingWaitingText(1), QStringLiteral("One agent is working. When one asks something or finishes its turn, it shows here."));
    EXPECT_EQ(AgentsPage::nothingWaitingText(3), QStringLiteral("3 agents are working. When one asks something or finishes its turn, it shows here."));
}

TEST_F(ActivityViews, TheAgentsPageOrdersWaitingByWhenTheyWereMarked)
{
    const CodeSession early = add(1);
    const CodeSession late = add(2);
    const CodeSession asking = add(3);
    const CodeSession working = add(4);
    const CodeSession stopped = add(5);
    const CodeSession elsewhere = add(1, QStringLiteral("other"));
    // `stopped` is left out on purpose and gets no terminal.
    for (const CodeSession &s : {early, late, asking, working, elsewhere})
        run(s);
    store.applyState(SessionState::idle, stopped.id);
    // Marked like the others, yet it must not count as waiting below, because it has no running
    // terminal.
    store.notify(stopped.id, QStringLiteral("Your turn"), QString(), false);
    store.notify(early.id, QStringLiteral("Your turn"), QString(), false);
    // The order is by the time of the mark, so the two marks need times that are clearly apart.
    QThread::msleep(5);
    store.notify(late.id, QStringLiteral("Your turn"), QString(), false);
    // Waiting as well, but in another organisation, so the lists for acme must leave it out.
    store.notify(elsewhere.id, QStringLiteral("Your turn"), QString(), false);
    // A question with no result yet makes a session wait without any call to notify. It is read
    // after the other two were marked, which puts it last.
    transcript(asking, lines::prompt("10:00:00", QStringLiteral("Go")) + lines::toolUse("10:00:02", "q1", "AskUserQuestion",
                                                                                        R"({"questions":[{"question":"Which?","options":[{"label":"A"}]}]})"),
               2);

    // Compares the lists by id, so other changes in the store's copies don't matter.
    const auto ids = [](const QList<CodeSession> &list) {
        QList<QUuid> out;
        for (const CodeSession &s : list)
            out.append(s.id);
        return out;
    };
    EXPECT_EQ(ids(AgentsPage::waitingSessions(store, QStringLiteral("acme"))), (QList<QUuid>{early.id, late.id, asking.id}));
    EXPECT_EQ(ids(AgentsPage::workingSessions(store, QStringLiteral("acme"))), QList<QUuid>{working.id});

    AgentsInputs inputs{environment};
    AgentsPage page(inputs, QStringLiteral("acme"));
    ASSERT_EQ(page.cards().size(), 3);
    EXPECT_EQ(page.cards()[0]->sessionId(), early.id);
    EXPECT_EQ(page.emptyState(), nullptr);
    ASSERT_EQ(page.rows().size(), 1);
    EXPECT_EQ(page.rows()[0]->sessionId(), working.id);
    // The page isn't shown, so isVisible() would be false for every child. isVisibleTo() tells
    // whether the field would be visible once its card is.
    EXPECT_TRUE(page.cards()[0]->replyField()->isVisibleTo(page.cards()[0]));
    EXPECT_FALSE(page.cards()[2]->replyField()->isVisibleTo(page.cards()[2])) << "asking: the question card instead";
    EXPECT_TRUE(page.cards()[2]->answerWidget());

    // Looking at a session's tab clears its mark: it moves to "Working".
    store.setWindowIsKey(true);
    store.setSelectedTab(early.id);
    store.clearAttention(early.id);
    ASSERT_TRUE(waitUntil([&] { return page.cards().size() == 2; }));
    // `early` is still running, so it joins `working` instead of leaving the page.
    EXPECT_EQ(page.rows().size(), 2);
}

TEST_F(ActivityViews, AnEmptyOrganisationSaysNothingWaits)
{
    // Only added so far. Without a terminal it isn't counted as working, so the page starts with
    // the text for none.
    const CodeSession working = add(4);
    AgentsInputs inputs{environment};
    AgentsPage page(inputs, QStringLiteral("acme"));
    ASSERT_TRUE(page.emptyState());
    EXPECT_EQ(page.emptyState()->description(), AgentsPage::nothingWaitingText(0));
    EXPECT_EQ(page.workingHeading(), nullptr);
    run(working);
    // Starting the terminal must reach the page by itself; the test doesn't refresh it.
    ASSERT_TRUE(waitUntil([&] { return page.workingHeading() != nullptr; }));
    EXPECT_EQ(page.emptyState()->description(), AgentsPage::nothingWaitingText(1));
}

TEST_F(ActivityViews, AWaitingCardsStepsChipsAndReply)
{
    const CodeSession session = add(42);
    run(session);
    QByteArray content = lines::prompt("10:00:00", QStringLiteral("Go"));
    // Twelve commands, each with its result, of which only the last is a failure. Every use needs
    // its own id so that its result finds it.
    for (int i = 1; i <= 12; ++i) {
        const QByteArray id = "t" + QByteArray::number(i);
        content += lines::toolUse("10:00:01", id.constData(), "Bash", R"({"command":"step )" + QByteArray::number(i) + R"("})");
        content += lines::toolResult("10:00:02", id.constData(), i == 12);
    }
    content += lines::reply("10:00:03", QStringLiteral("Almost."), "a-1") + lines::reply("10:00:04", QStringLiteral("Done."), "a-2");
    // One prompt, twelve tool events and two replies make fifteen.
    transcript(session, content, 15);
    const SessionTranscript read = store.transcripts().value(session.id);
    QStringList steps;
    // Only the last eight tool events are taken, oldest first: of twelve that leaves 5 to 12. The
    // prompt and the replies are not steps.
    for (const Event &step : agentviews::recentSteps(read))
        steps.append(step.text);
    EXPECT_EQ(steps.size(), 8);
    EXPECT_EQ(steps.first(), QStringLiteral("step 5"));
    EXPECT_EQ(steps.last(), QStringLiteral("step 12"));
    EXPECT_EQ(agentviews::lastReplyText(read), QStringLiteral("Done."));

    SessionPullRequest pr;
    pr.repo = QStringLiteral("team/api");
    pr.number = 42;
    pr.state = QStringLiteral("OPEN");
    // The chip shows the repository without its owner. A failed check counts only while the pull
    // request is open: once merged, the same check adds no word.
    pr.checks = {{QStringLiteral("ci"), SessionPullRequest::Check::State::failed, std::nullopt, std::nullopt}};
    bool failing = false;
    EXPECT_EQ(agentviews::pullRequestChip(pr, &failing), QStringLiteral("api#42 failing"));
    EXPECT_TRUE(failing);
    pr.state = QStringLiteral("MERGED");
    // The same flag is passed again while still true, so the function must write false into it and
    // not merely leave it alone.
    EXPECT_EQ(agentviews::pullRequestChip(pr, &failing), QStringLiteral("api#42"));
    EXPECT_FALSE(failing);

    store.notify(session.id, QStringLiteral("Your turn"), QString(), false);
    AgentsInputs inputs{environment};
    WaitingAgent card(inputs, session);
    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("#42 Fix login"));
    // The terminal is running, but no state has been applied to the session in this test, and that
    // shows as "Starting".
    EXPECT_EQ(card.metaTexts().first(), QStringLiteral("Starting"));
    EXPECT_TRUE(card.metaTexts()[1].startsWith(QStringLiteral("waiting ")));
    EXPECT_EQ(card.stepTexts().size(), 8);
    ASSERT_TRUE(card.saidText());
    // Only the last of the two replies is quoted.
    EXPECT_EQ(card.saidText()->source(), QStringLiteral("Done."));
    ASSERT_TRUE(card.activityToggle());
    EXPECT_FALSE(card.activityToggle()->isChecked());
    // The two block labels: caption size, semibold.
    EXPECT_EQ(card.activityToggle()->font().weight(), QFont::DemiBold);
    EXPECT_EQ(card.activityToggle()->font().pixelSize(), theme::textSize(TextStyle::Caption));
    const auto *said = card.saidBlock()->findChild<QLabel *>();
    ASSERT_TRUE(said);
    EXPECT_EQ(said->text(), QStringLiteral("Claude said"));
    EXPECT_EQ(said->font().weight(), QFont::DemiBold);
    {
        // What Claude said sits on the card's face: the far end of its one short line is the
        // control background, not a band of the window's colour.
        card.resize(600, 500);
        card.show();
        QCoreApplication::processEvents();
        const QImage face = card.grab().toImage();
        // The block's corner is mapped to the card, because the picture has the card's
        // coordinates.
        const QRect block(card.saidText()->mapTo(&card, QPoint(0, 0)), card.saidText()->size());
        ASSERT_GT(block.height(), 0);
        // Two pixels in from the right edge and halfway down lies beyond the short text, so the
        // pixel read is background and not a letter.
        EXPECT_EQ(face.pixelColor(block.right() - 2, block.center().y()).rgb(),
                  theme::color(ThemeColor::ControlBackground).rgb());
        card.hide();
    }
    EXPECT_FALSE(card.sendButton()->isEnabled());
    EXPECT_TRUE(card.sendButton()->property("prominent").toBool()) << "Send is the card's primary button";
    EXPECT_EQ(card.replyField()->placeholderText(), QStringLiteral("Reply to claude"));
    EXPECT_EQ(card.promptsButton()->toolTip(), QStringLiteral("Send a saved prompt"));
    card.replyField()->setPlainText(QStringLiteral("  \n "));
    EXPECT_FALSE(card.sendButton()->isEnabled());
    // A reply is trimmed at both ends before it is sent, unlike a request to change a plan, which
    // keeps its leading spaces.
    card.replyField()->setPlainText(QStringLiteral("  Ship it\n"));
    ASSERT_TRUE(card.sendButton()->isEnabled());
    card.sendButton()->click();
    EXPECT_EQ(typed.last(), QStringLiteral("Ship it"));
    EXPECT_TRUE(card.replyField()->toPlainText().isEmpty());
    terminals.first()->running = false;
    card.replyField()->setPlainText(QStringLiteral("Again"));
    // Calls the method directly, which works whatever the button's state, to check that a refused
    // reply isn't cleared.
    card.send();
    EXPECT_EQ(card.replyField()->toPlainText(), QStringLiteral("Again")) << "kept when nothing could take it";
}

// A step's long command is one caption line of code cut in the middle, whole on hover, so the card
// keeps its width; the working row's last event is set the same small way.
TEST_F(ActivityViews, AWaitingCardsLongStepIsOneSmallLineCutInTheMiddle)
{
    const CodeSession session = add(42);
    run(session);
    // Well over four hundred characters, with a start and an end that are easy to recognise after
    // the cut.
    const QByteArray command = "npm run build -- " + QByteArray("--flag ").repeated(60) + "--last";
    transcript(session,
               lines::prompt("10:00:00", QStringLiteral("Go")) + lines::toolUse("10:00:01", "t1", "Bash", R"({"command":")" + command + R"("})")
                   + lines::toolResult("10:00:02", "t1", false),
               2);
    store.notify(session.id, QStringLiteral("Your turn"), QString(), false);
    AgentsInputs inputs{environment};
    WaitingAgent card(inputs, session);
    card.resize(600, 600);
    card.show();
    // The steps are folded away at first, so they must be opened before their label can be laid
    // out and cut.
    card.activityToggle()->setChecked(true);
    QCoreApplication::processEvents();
    const auto *step = card.findChild<QLabel *>(QStringLiteral("step"));
    ASSERT_TRUE(step);
    EXPECT_TRUE(step->text().startsWith(QStringLiteral("npm run build")));
    EXPECT_TRUE(step->text().endsWith(QStringLiteral("--last")));
    EXPECT_TRUE(step->text().contains(QChar(0x2026)));
    EXPECT_EQ(step->toolTip(), QString::fromUtf8(command));
    EXPECT_TRUE(theme::isMonospaced(step->font()));
    EXPECT_EQ(step->font().pixelSize(), theme::textSize(TextStyle::Caption));
    // A label normally asks for room for its whole text. Here the command must not push the card's
    // least width past the width it was given.
    EXPECT_LE(card.minimumSizeHint().width(), 600);

    EXPECT_EQ(card.titleLabel()->text(), QStringLiteral("#42 Fix login"));

    // The last event is the same long command, so the row must set it in the same small code font.
    WorkingAgentRow row(inputs, session);
    ASSERT_TRUE(row.lastEventLabel());
    EXPECT_TRUE(theme::isMonospaced(row.lastEventLabel()->font()));
    EXPECT_EQ(row.lastEventLabel()->font().pixelSize(), theme::textSize(TextStyle::Caption));
}

// A waiting card's long title takes two lines at most, the second ending in "…", whole on hover.
TEST_F(ActivityViews, AWaitingCardsLongTitleTakesTwoLines)
{
    CodeSession session = add(42);
    session.issue.title = QStringLiteral("Make the login page ").repeated(20).trimmed();
    // Added a second time under the same id, now with the long title.
    store.addSession(session);
    run(session);
    store.notify(session.id, QStringLiteral("Your turn"), QString(), false);
    AgentsInputs inputs{environment};
    WaitingAgent card(inputs, session);
    card.resize(600, 600);
    card.show();
    QCoreApplication::processEvents();
    const QLabel *title = card.titleLabel();
    // One line feed means two lines, as the cut text has a feed at each drawn line end.
    EXPECT_EQ(title->text().count(u'\n'), 1) << title->text().toStdString();
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("#42 Make the login page")));
    EXPECT_TRUE(title->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(title->toolTip(), QStringLiteral("#42 ") + session.issue.title);

    // The working row keeps it to one line at the width it is given.
    WorkingAgentRow row(inputs, session);
    row.resize(600, 40);
    row.show();
    QCoreApplication::processEvents();
    // The long title must not raise the row's least width, or the list would grow wider with it.
    EXPECT_LE(row.minimumSizeHint().width(), 600);
    const QLabel *rowTitle = row.titleLabel();
    ASSERT_TRUE(rowTitle);
    EXPECT_FALSE(rowTitle->text().contains(u'\n')) << rowTitle->text().toStdString();
    EXPECT_TRUE(rowTitle->text().startsWith(QStringLiteral("#42 Make the login page")));
    EXPECT_TRUE(rowTitle->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(rowTitle->toolTip(), QStringLiteral("#42 ") + session.issue.title);

    // Its face is the control background in a rounded rectangle: the corner shows what is behind.
    const QImage face = row.grab().toImage();
    const QColor control = theme::color(ThemeColor::ControlBackground);
    // Two pixels below the top edge in the middle is inside the face, while the pixel in the
    // corner lies outside the rounding.
    EXPECT_EQ(face.pixelColor(face.width() / 2, 2).rgb(), control.rgb());
    EXPECT_NE(face.pixelColor(0, 0).rgb(), control.rgb());
}

TEST_F(ActivityViews, ANewEventIsScrolledIntoView)
{
    const CodeSession session = add(7);
    run(session);
    QByteArray content = lines::prompt("10:00:00", QStringLiteral("Go"));
    for (int i = 1; i <= 30; ++i) {
        const QByteArray id = "t" + QByteArray::number(i);
        // None of these uses gets a result, so thirty of them and the prompt give 31 events.
        content += lines::toolUse("10:00:01", id.constData(), "Read", R"({"file_path":"f)" + QByteArray::number(i) + R"("})");
    }
    transcript(session, content, 31);
    // Made after the transcript was read, so all 31 rows count as old and the first showing
    // doesn't scroll to the end.
    SessionActivityPane pane(environment, session);
    pane.resize(360, 300);
    pane.show();
    QCoreApplication::processEvents();
    QScrollBar *bar = pane.scrollArea()->verticalScrollBar();
    // There must be something to scroll, or the checks on the position would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0) << "not scrolled when first shown";

    transcript(session, content + lines::reply("10:00:09", QStringLiteral("All read.")), 32);
    // The row is added before the bar moves, since the new height has to be laid out first, so
    // both are waited for.
    ASSERT_TRUE(waitUntil([&] { return pane.activityRows().size() == 32 && bar->value() > 0; }));
    const QWidget *newest = pane.activityRows().last();
    // In the viewport's coordinates, the row's lower edge must not lie below the visible height.
    const QPoint top = newest->mapTo(pane.scrollArea()->viewport(), QPoint(0, 0));
    EXPECT_LE(top.y() + newest->height(), pane.scrollArea()->viewport()->height()) << "the newest row is in view";
}

TEST_F(ActivityViews, APlanningSessionNamesItsAgentsWithoutANumber)
{
    // Zero means that there is no issue number. The title then takes its place, and the card puts
    // the role in front: "Plan: Fix login" against "#7 Fix login".
    CodeSession session = add(0);
    session.role = QStringLiteral("Plan");
    session.planning = PlanningInfo{QStringLiteral("Q3 roadmap"), std::nullopt, {}, QStringLiteral("q3-roadmap")};
    store.addSession(session);
    SessionActivityPane pane(environment, session);
    EXPECT_EQ(pane.sectionTitles(), (QStringList{QStringLiteral("Agents on Fix login"), QStringLiteral("Activity")}));
    EXPECT_EQ(sessioncard::title(session), QStringLiteral("Plan: Fix login"));
    EXPECT_EQ(sessioncard::title(add(7)), QStringLiteral("#7 Fix login"));
}

// A title from GitHub may carry control characters and escape sequences: the helper sheet's
// prompt shows the words without them (not as boxes), and the same words start the helper.
TEST_F(ActivityViews, TheHelperSheetsPromptShowsAHostileTitleWithoutItsControls)
{
    CodeSession parent = add(7);
    const QString esc(QChar(0x1b));
    // A sequence that sets a terminal's title, ended by a bell, then a stray control inside the
    // words, then a colour sequence and a carriage return. The literal is split after \x07 because
    // the F of "Fix" is a hex digit and would be read as part of the escape.
    parent.issue.title = esc + QStringLiteral("]0;owned\x07") + QStringLiteral("Fix\x01 login") + esc + QStringLiteral("[31m\r");
    store.addSession(parent);
    HelperSheet sheet(store, parent);
    const QString prompt = sheet.promptField()->toPlainText();
    // The sequences go as a whole: removing only the escape characters would leave "]0;owned" and
    // "[31m" in the title.
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("You're helping on acme/api#7, \"Fix login\"."))) << prompt.toStdString();
    // Line feeds and tabs are control characters too, but the prompt may hold them as layout.
    for (const QChar c : prompt)
        EXPECT_FALSE(c.category() == QChar::Other_Control && c != u'\n' && c != u'\t') << "U+" << std::hex << int(c.unicode());
    EXPECT_FALSE(sessionagents::reviewHelperPrompt(parent).contains(esc));
}

TEST_F(ActivityViews, TheHelperSheetsPromptGrowsFromFourLinesToTenAndReturnStarts)
{
    const CodeSession parent = add(8);
    HelperSheet sheet(store, parent);
    sheet.show();
    QuestionField *prompt = sheet.promptField();
    prompt->setPlainText(QStringLiteral("Short"));
    EXPECT_EQ(prompt->shownLines(), 4) << "four lines high to begin with";
    QStringList lines;
    for (int i = 0; i < 7; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    // Between four and ten lines the field is as high as its text: seven lines show seven.
    prompt->setPlainText(lines.join(u'\n'));
    EXPECT_EQ(prompt->shownLines(), 7);
    for (int i = 7; i < 15; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    // Fifteen lines are five more than the field shows at once.
    prompt->setPlainText(lines.join(u'\n'));
    EXPECT_EQ(prompt->shownLines(), 10) << "then it scrolls";
    QCoreApplication::processEvents();
    // The field and the widgets below it must not overlap after growing, so each one's lower edge
    // is compared with the next one's upper edge.
    EXPECT_LE(prompt->geometry().bottom(), sheet.footer()->geometry().top()) << "the sheet grows with it, above the footer";
    EXPECT_LE(sheet.footer()->geometry().bottom(), sheet.startButton()->geometry().top());

    // One long paragraph, set before the sheet is laid out, is measured in the lines it wraps to.
    HelperSheet wrapped(store, parent);
    QString paragraph;
    for (int i = 0; i < 80; ++i)
        paragraph += QStringLiteral("word%1 ").arg(i);
    // Set while the sheet has no width yet, so the line count must be worked out again once it is
    // shown.
    wrapped.promptField()->setPlainText(paragraph);
    wrapped.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(wrapped.promptField()->shownLines(), 10) << "it wraps to more than ten lines";
    EXPECT_FALSE(wrapped.promptField()->horizontalScrollBar()->isVisible()) << "wrapped text needs no sideways scrolling";
    EXPECT_TRUE(wrapped.promptField()->verticalScrollBar()->isVisible()) << "past ten lines it scrolls";
    // Half the paragraph lands between the two limits, where the field fits its text exactly and
    // must also shrink back.
    wrapped.promptField()->setPlainText(paragraph.left(paragraph.size() / 2));
    QCoreApplication::processEvents();
    EXPECT_GT(wrapped.promptField()->shownLines(), 4) << "a paragraph of more than four lines";
    EXPECT_LT(wrapped.promptField()->shownLines(), 10);
    EXPECT_FALSE(wrapped.promptField()->verticalScrollBar()->isVisible()) << "every line shows: nothing to scroll";
    wrapped.close();

    // Return on blank text must neither start a helper nor close the sheet.
    prompt->setPlainText(QStringLiteral(" \n "));
    prompt->setFocus();
    QTest::keyClick(prompt, Qt::Key_Return);
    EXPECT_TRUE(store.helpers(parent.id).isEmpty()) << "a blank prompt starts nothing";
    EXPECT_TRUE(sheet.isVisible());

    prompt->setPlainText(QStringLiteral("Write the docs"));
    // Setting the text leaves the cursor at the start, so it is moved to the end for the new line
    // to come last.
    prompt->moveCursor(QTextCursor::End);
    QTest::keyClick(prompt, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(prompt->toPlainText(), u"Write the docs\n") << "Shift+Return starts a new line";
    QTest::keyClick(prompt, Qt::Key_Return);
    const QList<CodeSession> helpers = store.helpers(parent.id);
    ASSERT_EQ(helpers.size(), 1);
    EXPECT_EQ(helpers.first().role, QStringLiteral("Tests"));
    // The line feed typed with Shift+Return is still there, so this prompt isn't trimmed before
    // the helper starts.
    EXPECT_EQ(helpers.first().prompt, u"Write the docs\n");
    EXPECT_FALSE(sheet.isVisible()) << "started, the sheet closes";
}

TEST_F(ActivityViews, ALongPlanNameIsCutInTheMiddleAndKeepsThePaneNarrow)
{
    const CodeSession session = add(7);
    run(session);
    SessionActivityPane pane(environment, session);
    // Longer than the narrow pane can show, with a start and an extension that should both survive
    // the cut.
    const QString name = QStringLiteral("the-plan-for-moving-every-login-path-onto-the-new-session-service-in-three-steps.md");
    transcript(session,
               lines::prompt("10:00:00", QStringLiteral("Plan it"))
                   + lines::toolUse("10:00:01", "t1", "Write", (R"({"file_path":"/w/plans/)" + name + R"(","content":"x"})").toUtf8())
                   + lines::toolResult("10:00:02", "t1"),
               2);
    ASSERT_TRUE(waitUntil([&] { return pane.readButtons().size() == 1; }));
    pane.resize(360, 600);
    pane.show();
    QCoreApplication::processEvents();
    // Found by its object name. The label holds the file's name alone, and the full path is kept
    // for hovering.
    auto *label = pane.findChild<PathLabel *>(QStringLiteral("planName"));
    ASSERT_TRUE(label);
    // Asked of the layout, not read from the current width, which the resize above has set to 360
    // in any case.
    EXPECT_LT(pane.minimumSizeHint().width(), 360) << "the name does not widen the pane";
    const QString shown = label->text();
    EXPECT_NE(shown, name);
    EXPECT_TRUE(shown.contains(u'…'));
    EXPECT_TRUE(shown.startsWith(u"the-") && shown.endsWith(u".md")) << "cut in the middle: " << shown.toStdString();
    EXPECT_EQ(label->toolTip(), QStringLiteral("/w/plans/") + name);
    EXPECT_EQ(label->font().pixelSize(), theme::textSize(TextStyle::Body)) << "in the body style, not the path style";
}
