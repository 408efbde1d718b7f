// The transcript reader: complete lines only, the offset, lines it passes over, time working and
// waiting, context and cost, checks, plans, questions, the cap on events, and over-long lines.
#include "sessions/TranscriptReader.h"

#include "TranscriptLines.h"

#include <gtest/gtest.h>

namespace {

using EventKind = SessionTranscript::EventKind;

// Gives the bytes to a fresh reader in a single call and returns it. Tests about a growing file
// hold a reader of their own instead, since what they check is the state kept between one read and
// the next.
TranscriptReader readAll(const QByteArray &bytes)
{
    TranscriptReader reader;
    reader.read(bytes);
    return reader;
}

TEST(TranscriptReader, BytesWithoutALineBreakChangeNothing)
{
    TranscriptReader reader;
    // Dropping the last ten bytes takes the line break along with the end of the JSON, so no
    // complete line is left. The offset has to stay at 0, or the start of this line would be lost
    // once the rest of it is written.
    const QByteArray half = lines::prompt("10:00:00", u"Fix the bug"_qs).chopped(10);
    reader.read(half);
    EXPECT_EQ(reader.offset(), 0);
    EXPECT_EQ(reader.summary(), SessionTranscript());
}

TEST(TranscriptReader, TakesCompleteLinesAndLeavesTheRest)
{
    const QByteArray first = lines::prompt("10:00:00", u"Fix the bug"_qs);
    const QByteArray second = lines::reply("10:00:05", u"On it."_qs);
    const QByteArray third = lines::reply("10:00:09", u"Done."_qs, "a-2");
    const QByteArray all = first + second + third;

    TranscriptReader reader;
    // The window ends 12 bytes into the third line. The reader takes the two lines before it and
    // stops at their end, so the offset is always the start of a line not yet taken.
    reader.read(all.first(first.size() + second.size() + 12));
    EXPECT_EQ(reader.offset(), first.size() + second.size());
    ASSERT_EQ(reader.summary().events.size(), 2);
    EXPECT_EQ(reader.summary().lastReply, u"On it."_qs);

    // Reading resumes at the offset, so the 12 bytes seen before are handed over again. A reader
    // that had kept them as well would see them twice and fail to parse the third line.
    reader.read(all.sliced(reader.offset()));
    EXPECT_EQ(reader.offset(), all.size());
    ASSERT_EQ(reader.summary().events.size(), 3);
    EXPECT_EQ(reader.summary().lastReply, u"Done."_qs);
    // An event made from a reply is named by its line's "uuid" and the place of its block in the
    // content list: block 0 of line "a-2".
    EXPECT_EQ(reader.summary().events[2].id, u"a-2-0"_qs);
    EXPECT_EQ(reader.summary().events[2].kind, EventKind::reply());
}

TEST(TranscriptReader, EventsOfLinesWithoutAnIdAreNamedAlikeByEveryReading)
{
    // Lines that name no "uuid": a prompt, and a reply whose blocks are named after their line.
    const QByteArray all = QByteArray(R"({"type":"user","message":{"content":"Fix the bug"}})") + '\n'
                           + R"({"type":"assistant","message":{"content":[{"type":"text","text":"On it."}]}})" + '\n';
    const TranscriptReader whole = readAll(all);
    ASSERT_EQ(whole.summary().events.size(), 2);
    // The byte at which the second line starts. The first line is 51 bytes long and its break sits
    // at index 51, so this is 52 and the reply's block is named "line-52-0".
    const qsizetype second = all.indexOf('\n') + 1;
    EXPECT_EQ(whole.summary().events[0].id, u"line-0"_qs);
    EXPECT_EQ(whole.summary().events[1].id, QStringLiteral("line-%1-0").arg(second));
    // Read again, or a few bytes at a time as the file grows: the same summary, the same names.
    EXPECT_EQ(readAll(all).summary(), whole.summary());
    // With a step of 7 the window grows from the same start, 0 to 7, then 0 to 14, until 0 to 56
    // takes in the break at 51. The next window starts at 52. Names must therefore count from the
    // start of the file: counted within the window, the second line would be "line-0" too.
    for (const qsizetype step : {1, 2, 7, 40}) {
        TranscriptReader pieces;
        for (qsizetype end = 0; end < all.size();) {
            end = std::min(all.size(), end + step);
            // `end` is a place in the file while the view starts at the offset, so the length is
            // their difference. It grows until a line is complete, then shrinks by what was taken.
            pieces.read(QByteArrayView(all).sliced(qsizetype(pieces.offset()), end - pieces.offset()));
        }
        EXPECT_EQ(pieces.summary(), whole.summary()) << "read " << step << " bytes at a time";
    }
}

TEST(TranscriptReader, SkipsLinesItCannotUse)
{
    // Between the prompt and the reply stand blank lines, words that are no JSON, a list, a type
    // that is no string, a type that gives no event, a meta prompt, two sidechain lines and a
    // message that is no object. None may stop the lines after it from being read.
    const QByteArray bytes = lines::prompt("10:00:00", u"Start"_qs) + "\n\nplain words\n[1,2,3]\n{\"type\": 3}\n"
        + R"({"type":"summary","summary":"x"})" "\n"
        + R"({"type":"user","isMeta":true,"message":{"content":"meta prompt"}})" "\n"
        + R"({"type":"user","isSidechain":true,"message":{"content":"side prompt"}})" "\n"
        + R"({"type":"assistant","isSidechain":true,"message":{"content":[{"type":"text","text":"side"}]}})" "\n"
        + R"({"type":"user","message":"not an object"})" "\n" + lines::reply("10:00:03", u"Read."_qs);
    const TranscriptReader reader = readAll(bytes);
    // Unusable lines still move the offset. If it stopped at one of them, later reads would start
    // there again and never get past it.
    EXPECT_EQ(reader.offset(), bytes.size());
    ASSERT_EQ(reader.summary().events.size(), 2);
    EXPECT_EQ(reader.summary().events[0].text, u"Start"_qs);
    EXPECT_EQ(reader.summary().events[0].id, u"u-1"_qs);
    EXPECT_EQ(reader.summary().events[1].text, u"Read."_qs);
    EXPECT_EQ(reader.summary().workingSeconds, 3);
}

TEST(TranscriptReader, WorkingAndWaitingTime)
{
    // The gap that ends at a prompt following a reply is waiting, the other gaps are work. Work is
    // 10:00:00 to 10:00:30 and 10:05:00 to 10:05:10, 30 + 10 = 40 seconds; waiting is 10:00:30 to
    // 10:05:00, 270 seconds.
    const QByteArray bytes = lines::prompt("10:00:00", u"Fix the login bug"_qs)
        + lines::toolUse("10:00:05", "toolu_1", "Read", R"({"file_path":"/w/src/login.cpp"})")
        + lines::toolResult("10:00:20", "toolu_1") + lines::reply("10:00:30", u"Fixed."_qs)
        + lines::prompt("10:05:00", u"Now add a test"_qs, "u-2") + lines::reply("10:05:10", u"Added."_qs, "a-2");
    const TranscriptReader reader = readAll(bytes);
    EXPECT_DOUBLE_EQ(reader.summary().workingSeconds, 40);
    EXPECT_DOUBLE_EQ(reader.summary().waitingSeconds, 270);
    EXPECT_EQ(reader.summary().lastActivity, QDateTime(QDate(2026, 3, 2), QTime(10, 5, 10), Qt::UTC));
}

TEST(TranscriptReader, NothingCountsBeforeTheFirstPrompt)
{
    // The ten minutes between the two replies and the ten before the prompt belong to no turn, so
    // they count neither as work nor as waiting. Only 09:20:00 to 09:20:07 is left.
    const QByteArray bytes = lines::reply("09:00:00", u"Hello."_qs) + lines::reply("09:10:00", u"Still here."_qs, "a-2")
        + lines::prompt("09:20:00", u"Go"_qs) + lines::reply("09:20:07", u"Going."_qs, "a-3");
    const TranscriptReader reader = readAll(bytes);
    EXPECT_DOUBLE_EQ(reader.summary().workingSeconds, 7);
    EXPECT_DOUBLE_EQ(reader.summary().waitingSeconds, 0);
}

TEST(TranscriptReader, PromptsInAngleBracketsAreActivityOnly)
{
    // The second text starts with an angle bracket once its leading blanks are passed over. It
    // makes no event and opens no turn, but its time still counts: the 30 seconds up to it are
    // work in the turn already running.
    const QByteArray bytes = lines::prompt("10:00:00", u"Go"_qs)
        + lines::prompt("10:00:30", u"  <command-name>/clear</command-name>"_qs, "u-2");
    const TranscriptReader reader = readAll(bytes);
    ASSERT_EQ(reader.summary().events.size(), 1);
    EXPECT_DOUBLE_EQ(reader.summary().workingSeconds, 30);
    EXPECT_DOUBLE_EQ(reader.summary().waitingSeconds, 0);
}

TEST(TranscriptReader, TimesThatDoNotParseLeaveTheLineUntimed)
{
    QByteArray untimed = lines::reply("10:00:00", u"Late."_qs, "a-2");
    // A blank in place of the "T" and no zone at the end make the time unreadable. The reply is
    // still kept as an event, only without a time, and so adds nothing to the working seconds.
    untimed.replace("2026-03-02T10:00:00.000Z", "2026-03-02 10:00:00");
    const TranscriptReader reader = readAll(lines::prompt("09:59:00", u"Go"_qs) + untimed);
    ASSERT_EQ(reader.summary().events.size(), 2);
    EXPECT_FALSE(reader.summary().events[1].at);
    EXPECT_DOUBLE_EQ(reader.summary().workingSeconds, 0);

    QByteArray offset = lines::reply("10:00:00", u"Offset."_qs, "a-3");
    // 10:00:00.250 at one hour ahead of UTC is 09:00:00.250 UTC. The zone has to be applied and
    // the milliseconds kept, or times from differently written lines could not be compared.
    offset.replace(".000Z", ".250+01:00");
    const TranscriptReader withOffset = readAll(offset);
    EXPECT_EQ(withOffset.summary().events[0].at, QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0, 250), Qt::UTC));
}

TEST(TranscriptReader, ModelAndContext)
{
    TranscriptReader reader;
    reader.read(lines::reply("10:00:00", u"One."_qs));
    EXPECT_EQ(reader.summary().model, u"claude-opus-4-5"_qs);
    EXPECT_EQ(reader.summary().contextTokens, 124);

    // A reply from the "<synthetic>" model with zero usage leaves both values as they were. Taking
    // it at its word would replace the model's name and show an empty context in the middle of a
    // session.
    reader.read(lines::reply("10:00:01", u"Two."_qs, "a-2", "<synthetic>", {0, 0, 0}));
    EXPECT_EQ(reader.summary().model, u"claude-opus-4-5"_qs);
    EXPECT_EQ(reader.summary().contextTokens, 124);

    // The context is the sum of the three counts, 10 + 1000 + 200 = 1210. It replaces the 124 from
    // before and is not added to it, since it describes the latest reply alone.
    reader.read(lines::reply("10:00:02", u"Three."_qs, "a-3", "claude-sonnet-4-5", {10, 1000, 200}));
    EXPECT_EQ(reader.summary().model, u"claude-sonnet-4-5"_qs);
    EXPECT_EQ(reader.summary().contextTokens, 1210);
    EXPECT_EQ(reader.summary().contextLimit, 200000);
}

TEST(TranscriptReader, CostsPerRunAndTheMillionTokenContext)
{
    TranscriptReader reader;
    // Each line carries the total of its run so far, not an increase. Totals are kept by run and
    // then added up: 0.5 for A and 0.25 for B.
    reader.read(lines::cost("A", 0.5) + lines::cost("B", 0.25));
    EXPECT_DOUBLE_EQ(reader.summary().costUSD, 0.75);
    // The new total of A takes the place of its 0.5, giving 0.75 + 0.25 = 1.0. Adding the lines up
    // would count the first 0.5 twice and give 1.5.
    reader.read(lines::cost("A", 0.75));
    EXPECT_DOUBLE_EQ(reader.summary().costUSD, 1.0);
    EXPECT_EQ(reader.summary().contextLimit, 200000);
    // Cost lines alone are no activity: they make no event and set no time.
    EXPECT_TRUE(reader.summary().events.isEmpty());
    EXPECT_FALSE(reader.summary().lastActivity);

    // The "[1m]" after the model's name raises the limit to a million tokens. The next line of the
    // same run lacks it, and the limit stays raised.
    reader.read(lines::cost("C", 0.125, "claude-opus-4-5[1m]"));
    EXPECT_EQ(reader.summary().contextLimit, 1000000);
    reader.read(lines::cost("C", 0.25));
    EXPECT_EQ(reader.summary().contextLimit, 1000000);
    EXPECT_DOUBLE_EQ(reader.summary().costUSD, 1.25);

    // A run named by a number, and a line that names no run.
    reader.read(R"({"type":"cost-state","startTime":1700000000,"totalCostUSD":1})" "\n"
                R"({"type":"cost-state","totalCostUSD":2})" "\n");
    // The number is accepted as a run's name, and the line without a run counts under a place of
    // its own: 1.25 + 1 + 2 = 4.25. Neither may overwrite the other or one of the runs A, B and C.
    EXPECT_DOUBLE_EQ(reader.summary().costUSD, 4.25);
}

TEST(TranscriptReader, TheLastCheck)
{
    TranscriptReader reader;
    reader.read(lines::toolUse("10:00:00", "t1", "Bash", R"({"command":"npm test -- --watch=false"})")
                + lines::toolResult("10:00:09", "t1"));
    ASSERT_TRUE(reader.summary().lastCheck);
    EXPECT_EQ(reader.summary().lastCheck->command, u"npm test -- --watch=false"_qs);
    EXPECT_TRUE(reader.summary().lastCheck->passed);
    // The check is dated by the result at 10:00:09, not by the call at 10:00:00, because only the
    // result tells whether it passed.
    EXPECT_EQ(reader.summary().lastCheck->at, QDateTime(QDate(2026, 3, 2), QTime(10, 0, 9), Qt::UTC));
    EXPECT_EQ(reader.summary().events[0].failed, false);

    // A later check replaces the earlier one even when it fails. The last argument of the result
    // line marks it as an error, which shows up both as `passed` false and as `failed` true on the
    // event.
    reader.read(lines::toolUse("10:01:00", "t2", "Bash", R"({"command":"cargo build --release"})")
                + lines::toolResult("10:01:30", "t2", true));
    EXPECT_EQ(reader.summary().lastCheck->command, u"cargo build --release"_qs);
    EXPECT_FALSE(reader.summary().lastCheck->passed);
    EXPECT_EQ(reader.summary().events[1].failed, true);

    // Not a check: the word must stand alone, and in lower case.
    for (const char *command : {"ls -la", "cat testing.md", "echo TEST", "latest"}) {
        // The command is put between the quotes as it stands, so an entry added to this list must
        // not hold a quote or a backslash, or the line would no longer be the JSON it is meant to
        // be.
        reader.read(lines::toolUse("10:02:00", "t3", "Bash", R"({"command":")" + QByteArray(command) + R"("})")
                    + lines::toolResult("10:02:01", "t3"));
        EXPECT_EQ(reader.summary().lastCheck->command, u"cargo build --release"_qs) << command;
    }
}

TEST(TranscriptReader, EditsAndPlans)
{
    const TranscriptReader reader = readAll(
        lines::toolUse("10:00:00", "t1", "Write", R"({"file_path":"/w/docs/plans/login.md","content":"x"})")
        + lines::toolUse("10:00:01", "t2", "Edit", R"({"file_path":"/w/docs/plans/login.md"})")
        + lines::toolUse("10:00:02", "t3", "Edit", R"({"file_path":"/w/docs/plans/notes.txt"})")
        + lines::toolUse("10:00:03", "t4", "NotebookEdit", R"({"notebook_path":"/w/a.ipynb"})")
        + lines::toolUse("10:00:04", "t5", "Grep", R"({"pattern":"TODO"})")
        + lines::toolUse("10:00:05", "t6", "WebSearch", R"({"query":"qt pty"})")
        + lines::toolUse("10:00:06", "t7", "Task", R"({"description":"Look around"})")
        + lines::toolUse("10:00:07", "t8", "Frobnicate", R"({"description":"Other"})"));
    const SessionTranscript &summary = reader.summary();
    // The plan is written and then edited, yet listed once. "notes.txt" lies in the same folder
    // but is no ".md" file, so it counts as an edited file and not as a plan.
    EXPECT_EQ(summary.plans, QStringList{u"/w/docs/plans/login.md"_qs});
    EXPECT_EQ(summary.filesEdited,
              (QSet<QString>{u"/w/docs/plans/login.md"_qs, u"/w/docs/plans/notes.txt"_qs, u"/w/a.ipynb"_qs}));
    QStringList subjects;
    // The text of a call comes from the input field that suits its tool: a path, a pattern, a
    // query or a description. "Frobnicate" stands for a tool the reader has no rule for, and its
    // description is still found.
    for (const auto &event : summary.events)
        subjects.push_back(event.kind.toolName + u':' + event.text);
    EXPECT_EQ(subjects, (QStringList{u"Write:/w/docs/plans/login.md"_qs, u"Edit:/w/docs/plans/login.md"_qs,
                                     u"Edit:/w/docs/plans/notes.txt"_qs, u"NotebookEdit:/w/a.ipynb"_qs,
                                     u"Grep:TODO"_qs, u"WebSearch:qt pty"_qs, u"Task:Look around"_qs,
                                     u"Frobnicate:Other"_qs}));
    // None of the eight calls has a result, so all are open, but only the newest is reported.
    ASSERT_TRUE(summary.pendingToolEvent());
    EXPECT_EQ(summary.pendingToolEvent()->id, u"t8"_qs);
}

TEST(TranscriptReader, QuestionsOpenAndAreAnswered)
{
    TranscriptReader reader;
    reader.read(lines::toolUse("10:00:00", "q1", "AskUserQuestion",
                               R"({"questions":[{"header":"Scope","question":"Which parts?","multiSelect":true,)"
                               R"("options":[{"label":"All","description":"Everything"},{"label":"Some"},{"nolabel":1}]},)"
                               R"({"question":"Now?"}]})"));
    ASSERT_TRUE(reader.summary().question);
    // This refers into the reader's summary. The result for "q1" further down clears the question,
    // so the reference must not be used after that read.
    const SessionTranscript::Question &question = *reader.summary().question;
    EXPECT_EQ(question.id, u"q1"_qs);
    ASSERT_EQ(question.items.size(), 2);
    EXPECT_EQ(question.items[0].header, u"Scope"_qs);
    EXPECT_TRUE(question.items[0].multiSelect);
    // The option without a label is dropped, and the one without a description is kept with an
    // empty one.
    EXPECT_EQ(question.items[0].options,
              (QList<SessionTranscript::Question::Option>{{u"All"_qs, u"Everything"_qs}, {u"Some"_qs, QString()}}));
    EXPECT_EQ(question.items[1].header, QString());
    EXPECT_FALSE(question.items[1].multiSelect);
    EXPECT_EQ(reader.summary().events.last().text, u"Which parts? Now?"_qs);

    // A result closes the question only if it names the question's own call, so "other" leaves it
    // open and "q1" clears it.
    reader.read(lines::toolResult("10:00:05", "other"));
    EXPECT_TRUE(reader.summary().question);
    reader.read(lines::toolResult("10:00:09", "q1"));
    EXPECT_FALSE(reader.summary().question);
}

TEST(TranscriptReader, KeepsTheNewest400Events)
{
    QByteArray bytes = lines::toolUse("10:00:00", "first", "Bash", R"({"command":"make"})");
    // With the call before it, these 399 make exactly 400 events. Nothing has been dropped yet and
    // "first" is still at position 0.
    for (int i = 0; i < 399; ++i)
        bytes += lines::toolUse("10:00:01", QByteArray("t" + QByteArray::number(i)).constData(), "Read", R"({"file_path":"f"})");
    TranscriptReader reader;
    reader.read(bytes);
    ASSERT_EQ(reader.summary().events.size(), 400);
    EXPECT_EQ(reader.toolPosition(u"first"_qs), 0);

    // One event more drops "first" and moves the rest down by one: "t0" from 1 to 0 and "t5" from
    // 6 to 5. The positions kept by tool id have to move with them.
    reader.read(lines::toolUse("10:00:02", "last", "Read", R"({"file_path":"g"})"));
    ASSERT_EQ(reader.summary().events.size(), 400);
    EXPECT_EQ(reader.summary().events.first().id, u"t0"_qs);
    EXPECT_FALSE(reader.toolPosition(u"first"_qs));
    EXPECT_EQ(reader.toolPosition(u"t5"_qs), 5);
    EXPECT_EQ(reader.toolPosition(u"last"_qs), 399);

    // The dropped call's result touches no event but still completes its check.
    const QList<SessionTranscript::Event> before = reader.summary().events;
    reader.read(lines::toolResult("10:00:03", "first", true));
    EXPECT_EQ(reader.summary().events, before);
    ASSERT_TRUE(reader.summary().lastCheck);
    EXPECT_EQ(reader.summary().lastCheck->command, u"make"_qs);
    EXPECT_FALSE(reader.summary().lastCheck->passed);

    // The result must land on position 5. With the position from before the drop, 6, it would mark
    // "t6" as finished instead.
    reader.read(lines::toolResult("10:00:04", "t5"));
    EXPECT_EQ(reader.summary().events[5].id, u"t5"_qs);
    EXPECT_EQ(reader.summary().events[5].failed, false);
}

TEST(TranscriptReader, BlocksWithoutAnIdAreNamedByTheirLine)
{
    // The places count all blocks of the line, also those that give no event: "thinking" is 0, so
    // the text is 1 and the call without an id is 2. "line-9" is the "uuid" written in this line,
    // not a byte offset.
    const TranscriptReader reader = readAll(
        R"({"type":"assistant","uuid":"line-9","message":{"content":[{"type":"thinking"},{"type":"text","text":"  Hi  "},)"
        R"({"type":"tool_use","name":"Bash","input":{"command":"ls"}},{"type":"tool_use","id":"x","input":7}]}})" "\n");
    const auto &events = reader.summary().events;
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].id, u"line-9-1"_qs);
    EXPECT_EQ(events[0].text, u"Hi"_qs);
    EXPECT_EQ(events[1].id, u"line-9-2"_qs);
    EXPECT_EQ(events[1].kind, EventKind::tool(u"Bash"_qs));
    EXPECT_EQ(events[2].id, u"x"_qs);
    // The last block has an id but no name, and its input is a number. It still becomes an event,
    // with "Tool" as the name and an empty text.
    EXPECT_EQ(events[2].kind, EventKind::tool(u"Tool"_qs));
    EXPECT_EQ(events[2].text, QString());
}

TEST(TranscriptReader, ALineTooLongForOneReadIsPassedOver)
{
    const QByteArray before = lines::prompt("10:00:00", u"Go"_qs);
    // The text alone is ten bytes longer than the largest read, so no window can hold this line
    // with its break. A reader that waited for the break would stay at the line's start for good.
    const QByteArray huge = R"({"type":"assistant","message":{"content":[{"type":"text","text":")"
        + QByteArray(TranscriptReader::maxReadBytes + 10, 'x') + "\"}]}}\n";
    const QByteArray after = lines::reply("10:00:04", u"Still reading."_qs);
    const QByteArray file = before + huge + after;

    // As the session store reads: from the offset, at most maxReadBytes at a time.
    TranscriptReader reader;
    // The limit of ten reads makes a reader that no longer moves fail the check on the offset
    // below instead of looping without end.
    for (int reads = 0; reads < 10 && reader.offset() < file.size(); ++reads)
        reader.read(QByteArrayView(file).sliced(reader.offset()).first(
            std::min<qsizetype>(TranscriptReader::maxReadBytes, file.size() - reader.offset())));
    EXPECT_EQ(reader.offset(), file.size());
    // The rest of the long line, read after its beginning was passed over, must give no event
    // either. Only the prompt and the last reply count.
    ASSERT_EQ(reader.summary().events.size(), 2);
    EXPECT_EQ(reader.summary().lastReply, u"Still reading."_qs);
    EXPECT_DOUBLE_EQ(reader.summary().workingSeconds, 4);

    // Handed over whole, the same line is passed over all the same.
    const TranscriptReader whole = readAll(file);
    EXPECT_EQ(whole.summary(), reader.summary());
}

} // namespace
