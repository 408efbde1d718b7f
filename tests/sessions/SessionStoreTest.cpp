// The session store: the session list and its file (older keys, sessions that cannot be read kept
// aside and written back), the issue's own session, removing sessions with their helpers, the tab
// rules, attention with notifications and the badge, and review drafts.
#include "sessions/SessionStore.h"
#include "sessions/SessionScript.h"
#include "support/RestartedPreferences.h"

#include "foundation/Async.h"
#include "foundation/Files.h"
#include "foundation/FilesTesting.h"
#include "harness/HarnessConfig.h"
#include "platform/Preferences.h"
#include "sessions/SessionPaths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>

namespace {

// The number is padded to twelve decimal digits in the last group, so uuid(9) ends in 000000000009
// and uuid(101) in 000000000101. The text holds digits only, so toUpper() changes nothing in these
// ids; it matters for ids that the store makes itself.
QUuid uuid(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

// The issue's id is derived from its number: issue(5) has the id "I_5", the text that
// issueSession() and reviewSession() are asked for below. The org is fixed to "acme", so a test of
// another org has to change the field afterwards.
IssueReference issue(qint64 number, const QString &title = QStringLiteral("Fix login"))
{
    return IssueReference{QStringLiteral("acme"), QStringLiteral("I_") + QString::number(number), number, title,
                          QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/issues/%1").arg(number))};
}

// Without createdSeconds the number doubles as the age: session(4) is four seconds after the base
// time and newer than session(1). A test that needs another order passes its own seconds, as in
// session(1, 30) and session(3, 10). Zero means "not given", so the base time itself cannot be
// asked for. Two calls with the same arguments compare equal, which the read-back checks rely on.
CodeSession session(int n, qint64 createdSeconds = 0)
{
    CodeSession s;
    s.id = uuid(n);
    s.issue = issue(n);
    s.repo = QStringLiteral("acme/api");
    s.branch = QStringLiteral("branch-%1").arg(n);
    s.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 + (createdSeconds ? createdSeconds : n), Qt::UTC);
    // On a server, so that loading keeps the branch whatever the disk holds.
    s.connect = QStringLiteral("ssh box");
    return s;
}

// Puts bytes where the store looks for its list without going through a store, so a test can begin
// with a list that no current store would write. It has to run before the store under test is
// constructed, because the list is read then.
void writeList(const QByteArray &bytes)
{
    files::writeAtomically(SessionStore::sessionsFile(), bytes);
}

// Gives the raw file, so tests can check key names, order and untouched bytes that a second store
// would hide by parsing them.
QByteArray readList()
{
    return files::readFile(SessionStore::sessionsFile());
}

// Each store is given the fixture's preferences and finds its list at the static sessionsFile()
// path. Two stores made one after the other in a test therefore behave like two launches of the
// application: what the first wrote, the second reads.
class SessionStoreTest : public ::testing::Test
{
protected:
    // A store over `count` sessions with tabs for `tabs` of them, in that order.
    std::unique_ptr<SessionStore> storeWith(int count, const QList<int> &tabs = {})
    {
        {
            // The maker lives in its own block because its sessions reach the disk at the latest
            // when it is destroyed. Without the block the returned store would be constructed
            // before the list was written and would find none of them.
            SessionStore maker(preferences, nullptr);
            for (int n = 1; n <= count; ++n)
                maker.addSession(session(n));
        }
        // The tabs go straight into the preferences, as upper-case ids without braces, the form
        // the store itself writes. The returned store restores them in its constructor and selects
        // the first, so a test that needs another selection, or none, has to set it.
        QStringList texts;
        for (int n : tabs)
            texts.append(uuid(n).toString(QUuid::WithoutBraces).toUpper());
        preferences.setValue(SessionStore::tabsKey, texts);
        return std::make_unique<SessionStore>(preferences, nullptr);
    }

    QList<QUuid> ids(const QList<int> &numbers)
    {
        QList<QUuid> out;
        for (int n : numbers)
            out.append(uuid(n));
        return out;
    }

    // Reads the preference and not a store's memory, so a test can tell a tab change that was
    // written from one that was only made.
    QStringList storedTabs() const { return preferences.stringListValue(SessionStore::tabsKey); }

    Preferences preferences;
};

TEST_F(SessionStoreTest, TheListIsWrittenOldestFirstAndReadBack)
{
    {
        SessionStore store(preferences, nullptr);
        // Added in the order 2, 1, 3 with the times 20, 30, 10. The file must hold 3, 2, 1, which
        // is neither the order of adding nor the order of the ids, so only sorting by creation
        // time gives it.
        store.addSession(session(2, 20));
        store.addSession(session(1, 30));
        store.addSession(session(3, 10));
    }
    const QByteArray bytes = readList();
    EXPECT_LT(bytes.indexOf(uuid(3).toString(QUuid::WithoutBraces).toUpper().toUtf8()),
              bytes.indexOf(uuid(2).toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_LT(bytes.indexOf(uuid(2).toString(QUuid::WithoutBraces).toUpper().toUtf8()),
              bytes.indexOf(uuid(1).toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    SessionStore again(preferences, nullptr);
    ASSERT_EQ(again.sessions().size(), 3);
    // Compares the whole record, so a field that is lost or altered on the way through the file
    // fails here, not just a missing session.
    EXPECT_EQ(*again.session(uuid(1)), session(1, 30));
    EXPECT_FALSE(again.loadProblem());
    EXPECT_TRUE(QFileInfo(SessionStore::sessionsDirectory()).isDir());
    EXPECT_EQ(SessionStore::sessionsDirectory(), files::dataFolder() + u"/dev.orvik.dovrin/Sessions"_qs);
}

// The list is written after the change's turn, off the main thread, the latest list last; the
// store that goes (the application quits) writes what waits first: a write under way and the
// change after it.
TEST_F(SessionStoreTest, TheListIsWrittenAfterTheChangesTurnAndBeforeTheStoreGoes)
{
    {
        SessionStore store(preferences, nullptr);
        store.addSession(session(1));
        EXPECT_FALSE(QFile::exists(SessionStore::sessionsFile())) << "nothing written in the change's own turn";
        // saved() is waited on with the event loop running, since the write starts from a posted
        // event. The temporary store on the next line then reads the file as a new launch would.
        async::runToCompletion(store.saved());
        EXPECT_EQ(SessionStore(preferences, nullptr).sessions().size(), 1);
        store.addSession(session(2));
        // Delivers the queued call that starts the write of sessions 1 and 2, but does not wait
        // for its end. Session 3 is thus added behind a write already started, and the end of the
        // block has to see both through.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // the write starts
        store.addSession(session(3));
    }
    SessionStore again(preferences, nullptr);
    ASSERT_EQ(again.sessions().size(), 3);
    EXPECT_EQ(*again.session(uuid(3)), session(3));
}

TEST_F(SessionStoreTest, AnOlderListIsWrittenBackInTheCurrentForm)
{
    // The older form has one "pullRequest" text where the current one has a "pullRequests" list.
    // The single address must arrive as a list of one.
    writeList(R"([{"id":"00000000-0000-4000-8000-000000000001","issue":{"org":"acme","id":"I_1","number":1,"title":"T","repo":"acme/api","url":"https://github.com/acme/api/issues/1"},"branch":"b","createdAt":1,"connect":"ssh box","pullRequest":"https://github.com/acme/api/pull/5"}])");
    SessionStore store(preferences, nullptr);
    ASSERT_TRUE(store.session(uuid(1)));
    EXPECT_EQ(store.session(uuid(1))->pullRequests.size(), 1);
    // Nothing in the list has changed since it was loaded, so the test asks for the write itself.
    store.saveSessions();
    async::runToCompletion(store.saved());
    const QByteArray bytes = readList();
    EXPECT_TRUE(bytes.contains(R"("pullRequests":["https://github.com/acme/api/pull/5"])")) << bytes.constData();
    // The closing quote is part of the text searched for: "pullRequest" with its quote does not
    // match inside "pullRequests", so only the old key would be found.
    EXPECT_FALSE(bytes.contains("\"pullRequest\""));
}

TEST_F(SessionStoreTest, ASessionThatCannotBeReadIsKeptAsideAndWrittenBack)
{
    // The entry is valid JSON but no valid session: its issue lacks most fields and its time is a
    // word. The "future" key is there to show that the entry is kept byte for byte, including what
    // the store does not know.
    const QByteArray bad = R"({"id":"00000000-0000-4000-8000-000000000009","issue":{"org":"acme"},"branch":"b","createdAt":"yesterday","future":[1,2]})";
    // Four entries, two of them readable. The last is a bare number, so even an entry that is not
    // an object is counted and kept instead of spoiling the rest of the list.
    writeList("[" + json::encode(session(1)) + "," + bad + "," + json::encode(session(2)) + ",17]");
    SessionStore store(preferences, nullptr);
    EXPECT_EQ(store.sessions().size(), 2);
    EXPECT_EQ(store.unreadableSessionCount(), 2);
    EXPECT_EQ(store.loadProblem(), QStringLiteral("2 sessions in the session list couldn't be read. They're left out here and "
                                                  "kept in Sessions.json as they were."));

    store.addSession(session(3));
    async::runToCompletion(store.saved());
    const QByteArray bytes = readList();
    EXPECT_TRUE(bytes.contains(bad)) << bytes.constData();
    // Session 3 was added after loading and is the newest, yet 17 is still last: the new session
    // is written ahead of it.
    EXPECT_TRUE(bytes.endsWith(",17]")) << bytes.constData();
    // A second round gives the same split, three sessions and two entries kept aside, so writing
    // unreadable entries back neither loses nor doubles them.
    SessionStore again(preferences, nullptr);
    EXPECT_EQ(again.sessions().size(), 3);
    EXPECT_EQ(again.unreadableSessionCount(), 2);

    // One unreadable entry gets a sentence of its own in the singular, not the counted form with a
    // 1 in it.
    writeList("[" + json::encode(session(1)) + "," + bad + "]");
    EXPECT_EQ(SessionStore(preferences, nullptr).loadProblem(),
              QStringLiteral("One session in the session list couldn't be read. It's left out here and kept in "
                             "Sessions.json as it was."));
}

TEST_F(SessionStoreTest, AListThatIsNoListIsSetAsideBeforeTheNextSave)
{
    writeList(R"([{"id":"broken)");
    SessionStore store(preferences, nullptr);
    EXPECT_TRUE(store.sessions().isEmpty());
    ASSERT_TRUE(store.loadProblem());
    store.addSession(session(1));
    // Read before saved() is waited on: the copy must already be on disk when addSession()
    // returns, because the write that follows replaces the only other place these bytes are in.
    EXPECT_EQ(files::readFile(SessionStore::sessionsDirectory() + u"/Sessions.unreadable.json"_qs), QByteArray(R"([{"id":"broken)"));
    async::runToCompletion(store.saved());
    EXPECT_EQ(SessionStore(preferences, nullptr).sessions().size(), 1);

    // This is whole JSON but an object, not a list. The first aside name is already taken by
    // different bytes, so this copy gets the name with -2 and the earlier one is not overwritten.
    writeList(R"({"not":"a list"})");
    SessionStore second(preferences, nullptr);
    second.saveSessions();
    EXPECT_EQ(files::readFile(SessionStore::sessionsDirectory() + u"/Sessions.unreadable-2.json"_qs), QByteArray(R"({"not":"a list"})"));
}

// A list cut short (a crash, a full disk) costs only what was cut: every session before the cut is
// read, and the window says what was lost and where the list as it was is kept. The copy is made
// once, however often the application starts before the list is written again.
TEST_F(SessionStoreTest, AListCutShortKeepsEverySessionBeforeTheCutAndSaysWhereTheListIs)
{
    // The title holds a quote, brackets, a backslash and braces. A search for the end of each
    // session that did not follow JSON strings and their escapes would stop inside it and lose
    // sessions 2 and 3.
    CodeSession quoted = session(2);
    quoted.issue.title = QStringLiteral("Handle \"]\" and \\ in titles, {braces} too");
    const QByteArray whole = "[" + json::encode(session(1)) + ",\n " + json::encode(quoted) + "," + json::encode(session(3)) + "]";
    const qsizetype third = whole.lastIndexOf("{\"");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        qsizetype read;
    };
    // The third column is the number of sessions that end before the cut. With only the closing
    // bracket gone all 3 are read. The cut in the title falls just before the escaped backslash,
    // inside a string that has already shown a "]", and leaves 1. Twenty bytes leave none. The
    // checks after the loop use the files the last case leaves behind, so the case that reads
    // nothing has to stay last.
    const QList<Case> cases = {
        {"cut in the third session", whole.left(third + 40), 2},
        {"cut after a comma", whole.left(third), 2},
        {"cut before the closing bracket", whole.left(whole.size() - 1), 3},
        {"cut in the second session's title", whole.left(whole.indexOf("\\\\ in")), 1},
        {"cut in the first", whole.left(20), 0},
    };
    const QString aside = SessionStore::sessionsDirectory() + u"/Sessions.unreadable.json"_qs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The aside name has to be free for each case. With the previous case's different bytes
        // still under it, the copy would go to the name with -2 and the checks on this path would
        // fail.
        QFile::remove(aside);
        writeList(c.bytes);
        {
            SessionStore store(preferences, nullptr);
            EXPECT_EQ(store.sessions().size(), c.read);
            for (int n = 1; n <= c.read; ++n)
                EXPECT_EQ(*store.session(uuid(n)), n == 2 ? quoted : session(n));
            ASSERT_TRUE(store.loadProblem());
            EXPECT_TRUE(store.loadProblem()->endsWith(u"The list as it was is kept in "_qs + aside + u'.'))
                << store.loadProblem()->toStdString();
            EXPECT_EQ(files::readFile(aside), c.bytes);
        }
        // Started again before anything was saved: the same copy, named again.
        SessionStore again(preferences, nullptr);
        // The first store changed nothing, so the cut list is still in place and is read the same
        // way again. As the copy already there has the same bytes, it is used again and no second
        // name is taken.
        EXPECT_EQ(again.sessions().size(), c.read);
        EXPECT_TRUE(again.loadProblem()->contains(aside));
        EXPECT_FALSE(QFile::exists(SessionStore::sessionsDirectory() + u"/Sessions.unreadable-2.json"_qs));
    }
    EXPECT_EQ(SessionStore(preferences, nullptr).loadProblem(),
              QStringLiteral("The session list couldn't be read, and no session in it could be. The list as it was is "
                             "kept in %1.").arg(aside));

    // The next save writes the sessions read, and the list stays whole from then on.
    QFile::remove(aside);
    // Back to the first case, where two sessions are read and the third is cut. Adding session 4
    // makes three in the new list; what was left of the third stays only in the copy, which the
    // save does not touch.
    writeList(cases[0].bytes);
    {
        SessionStore store(preferences, nullptr);
        EXPECT_EQ(store.loadProblem(),
                  QStringLiteral("The session list couldn't be read whole. The 2 sessions in it that could be read are kept "
                                 "and shown here; the others are left out. The list as it was is kept in %1.").arg(aside));
        store.addSession(session(4));
        async::runToCompletion(store.saved());
    }
    SessionStore after(preferences, nullptr);
    EXPECT_EQ(after.sessions().size(), 3);
    EXPECT_FALSE(after.loadProblem());
    EXPECT_EQ(files::readFile(aside), cases[0].bytes);
}

// A copy the disk refuses at the start is made before the new list is written, and the sentence
// says so rather than name a file that is not there.
TEST_F(SessionStoreTest, ACutListTheDiskCannotCopyAtTheStartIsCopiedBeforeTheNextSave)
{
    // Session 1 is whole and session 2 stops after 30 bytes, so one session can be read and there
    // is a list worth copying.
    const QByteArray cut = "[" + json::encode(session(1)) + "," + json::encode(session(2)).left(30);
    writeList(cut);
    const QString aside = SessionStore::sessionsDirectory() + u"/Sessions.unreadable.json"_qs;
    // The optional lets the constructor run while the write fault is in force and keeps the store
    // alive after the fault has ended. A plain local variable could not do both.
    std::optional<SessionStore> store;
    {
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        store.emplace(preferences, nullptr);
    }
    EXPECT_EQ(store->sessions().size(), 1);
    ASSERT_TRUE(store->loadProblem());
    EXPECT_TRUE(store->loadProblem()->endsWith(u"The list as it was will be kept in "_qs + aside + u" before a new list is written."_qs))
        << store->loadProblem()->toStdString();
    EXPECT_FALSE(QFile::exists(aside));
    store->addSession(session(3));
    // Checked before the save is waited on, so the copy that failed at the start is made within
    // addSession(), ahead of the new list.
    EXPECT_EQ(files::readFile(aside), cut);
    async::runToCompletion(store->saved());
    // Two sessions: the one read from the cut list and the one just added. The cut session 2 is
    // only in the copy.
    EXPECT_EQ(SessionStore(preferences, nullptr).sessions().size(), 2);
}

// A full disk refuses the list: the store says why until a write goes through, and writes the list
// again on Retry, with the next change, and as the application quits, so no session started
// meanwhile is lost.
TEST_F(SessionStoreTest, AListTheDiskRefusedIsSaidAndWrittenAgainLater)
{
    const auto fullDisk = [] { return files::testing::WriteFault{files::testing::WriteStep::Sync, ENOSPC}; };
    {
        SessionStore store(preferences, nullptr);
        // Counts the changes of the error, not the attempts to write: one when the first write
        // fails, a second when the retry clears it.
        QSignalSpy changes(&store, &SessionStore::saveErrorChanged);
        {
            const files::testing::ScopedWriteFault full(fullDisk());
            store.addSession(session(1));
            async::runToCompletion(store.saved());
        }
        ASSERT_TRUE(store.saveError());
        EXPECT_TRUE(store.saveError()->endsWith(u"The disk is full."_qs)) << store.saveError()->toStdString();
        EXPECT_EQ(changes.size(), 1);
        // A refused first write leaves no list file at all, not an empty or half-written one that
        // the next launch would have to read.
        EXPECT_FALSE(QFile::exists(SessionStore::sessionsFile()));

        store.retrySave();
        async::runToCompletion(store.saved());
        EXPECT_FALSE(store.saveError());
        EXPECT_EQ(changes.size(), 2);
        // The list was not touched between the failure and this check, so the store must have kept
        // it as still to be written for retrySave() to have something to write.
        EXPECT_EQ(SessionStore(preferences, nullptr).sessions().size(), 1);

        {
            const files::testing::ScopedWriteFault full(fullDisk());
            store.addSession(session(2));
            async::runToCompletion(store.saved());
        }
        ASSERT_TRUE(store.saveError());
        store.addSession(session(3));
        async::runToCompletion(store.saved());
        EXPECT_FALSE(store.saveError()) << "the next change writes it";
        // The whole list is written each time, so the write that session 3 causes also carries
        // session 2, whose own write was refused.
        EXPECT_EQ(SessionStore(preferences, nullptr).sessions().size(), 3);

        {
            const files::testing::ScopedWriteFault full(fullDisk());
            store.addSession(session(4));
            async::runToCompletion(store.saved());
        }
        // The error still stands and no write is queued. The store's end must therefore write
        // because the last write failed, not only because a change is waiting; the new store then
        // finds all four.
        ASSERT_TRUE(store.saveError());
        // The disk has room again; nothing changes the list before the application quits.
    }
    SessionStore again(preferences, nullptr);
    EXPECT_EQ(again.sessions().size(), 4);
    EXPECT_TRUE(again.session(uuid(4)));
}

// The list that could not be read is kept aside before a new one replaces it: while the disk
// refuses the copy, the new list waits too, and the store says so.
TEST_F(SessionStoreTest, AnUnreadableListTheDiskCannotKeepAsideHoldsTheNewListBack)
{
    writeList(R"([{"id":"broken)");
    SessionStore store(preferences, nullptr);
    {
        const files::testing::ScopedWriteFault full({files::testing::WriteStep::Sync, ENOSPC});
        store.addSession(session(1));
        async::runToCompletion(store.saved());
    }
    ASSERT_TRUE(store.saveError());
    // After the refusal the file still has its old bytes, and session 1 exists only in the store's
    // memory until the retry goes through.
    EXPECT_EQ(readList(), QByteArray(R"([{"id":"broken)"));
    store.retrySave();
    async::runToCompletion(store.saved());
    EXPECT_FALSE(store.saveError());
    EXPECT_EQ(files::readFile(SessionStore::sessionsDirectory() + u"/Sessions.unreadable.json"_qs), QByteArray(R"([{"id":"broken)"));
    EXPECT_EQ(SessionStore(preferences, nullptr).sessions().size(), 1);
}

// A finished reviewer's folder is gone, and a worktree may be removed by hand: the stored branch
// stays, so the folder is made again where the session's prompt and record say it is.
TEST_F(SessionStoreTest, ALocalSessionWhoseFolderIsGoneKeepsItsStoredBranch)
{
    QTemporaryDir harness;
    CodeSession kept = session(1);
    // Without a connect command the session is local, so what is on this disk could affect its
    // branch when it is loaded. Only this session gets its folder under .worktrees; the folders of
    // the other two local sessions are never made.
    kept.connect.reset();
    kept.harnessPath = harness.path();
    ASSERT_TRUE(QDir().mkpath(harness.path() + u"/.worktrees/branch-1"_qs));
    CodeSession gone = session(2);
    gone.connect.reset();
    gone.harnessPath = harness.path();
    // The title has nothing in common with "branch-2", so a branch worked out again from the issue
    // would show as a different name.
    gone.issue.title = QStringLiteral("Crash on Save");
    CodeSession remote = session(3);
    CodeSession reviewer = session(4);
    reviewer.connect.reset();
    reviewer.harnessPath = harness.path();
    reviewer.harnessRepo = QStringLiteral("acme/harness");
    reviewer.issue = issue(128, QStringLiteral("Remove timezone handling"));
    reviewer.branch = QStringLiteral("review-mobile-128");
    reviewer.isReviewer = true;
    // The prompt names the folder in words, and nothing rewrites it later. The branch must
    // therefore still be review-mobile-128 after loading, or the reviewer would be started in a
    // folder other than the one it was told about.
    reviewer.prompt = QStringLiteral("Review pull request acme/mobile#128 in .worktrees/review-mobile-128.");
    {
        SessionStore store(preferences, nullptr);
        store.addSession(kept);
        store.addSession(gone);
        store.addSession(remote);
        store.addSession(reviewer);
    }
    SessionStore store(preferences, nullptr);
    EXPECT_EQ(store.session(uuid(1))->branch, QStringLiteral("branch-1"));
    EXPECT_EQ(store.session(uuid(2))->branch, QStringLiteral("branch-2"));
    EXPECT_EQ(store.session(uuid(3))->branch, QStringLiteral("branch-3"));
    ASSERT_EQ(store.session(uuid(4))->branch, QStringLiteral("review-mobile-128"));
    // Resumed, the reviewer works in the folder its prompt names.
    const QString script = sessions::harnessStartScript(*store.session(uuid(4)), QStringLiteral("'/h'"), QStringLiteral("'/s'"), {});
    // The script makes the folder from the session's branch, so this ties the stored branch to the
    // path in the prompt.
    EXPECT_TRUE(script.contains(QStringLiteral("folder=\"$harness\"/'.worktrees/review-mobile-128'"))) << script.toStdString();
}

TEST_F(SessionStoreTest, TabsAreRestoredWithoutUnknownOrMalformedIds)
{
    {
        SessionStore maker(preferences, nullptr);
        maker.addSession(session(1));
        maker.addSession(session(2));
    }
    // Four stored ids, one for each outcome: session 2 is known, "nonsense" is no id, 7 is well
    // formed but belongs to no session, and 1 is known. The two that remain keep their stored
    // order, 2 before 1, and the first of them is selected.
    preferences.setValue(SessionStore::tabsKey,
                         QStringList{uuid(2).toString(QUuid::WithoutBraces).toUpper(), u"nonsense"_qs,
                                     uuid(7).toString(QUuid::WithoutBraces), uuid(1).toString(QUuid::WithoutBraces)});
    SessionStore store(preferences, nullptr);
    EXPECT_EQ(store.tabs(), ids({2, 1}));
    EXPECT_EQ(store.selectedTab(), uuid(2));
}

TEST_F(SessionStoreTest, OpeningTabs)
{
    auto store = storeWith(4, {1, 2, 3});
    // With nothing selected a new tab goes to the end. Further down tab 2 is selected, and the
    // same tab opens directly to its right, which gives 1, 2, 4, 3.
    store->setSelectedTab(std::nullopt);
    store->openTab(uuid(4));
    EXPECT_EQ(store->tabs(), ids({1, 2, 3, 4}));
    EXPECT_EQ(store->selectedTab(), uuid(4));
    EXPECT_EQ(storedTabs().size(), 4);

    store->closeTab(uuid(4));
    store->setSelectedTab(uuid(2));
    store->openTab(uuid(4));
    EXPECT_EQ(store->tabs(), ids({1, 2, 4, 3}));
    EXPECT_EQ(store->selectedTab(), uuid(4));
    // The position is stored along with the id, so the next launch shows the tab in the same
    // place.
    EXPECT_EQ(storedTabs().at(2), uuid(4).toString(QUuid::WithoutBraces).toUpper());

    // Already open: only selected, the tabs are not written.
    preferences.remove(SessionStore::tabsKey);
    store->openTab(uuid(1));
    EXPECT_EQ(store->selectedTab(), uuid(1));
    EXPECT_FALSE(preferences.contains(SessionStore::tabsKey));
    // No such session: nothing at all.
    store->openTab(uuid(9));
    // An id without a session must not become a tab or the selection, so both are still as the
    // previous call left them.
    EXPECT_EQ(store->tabs().size(), 4);
    EXPECT_EQ(store->selectedTab(), uuid(1));
}

TEST_F(SessionStoreTest, ClosingTabs)
{
    // The last tab has no right neighbour, so the selection falls back to the left, to 2. In the
    // second store the middle tab closes and the right neighbour, 3, takes over.
    auto store = storeWith(3, {1, 2, 3});
    store->setSelectedTab(uuid(3));
    store->closeTab(uuid(3));
    EXPECT_EQ(store->selectedTab(), uuid(2));

    store = storeWith(3, {1, 2, 3});
    store->setSelectedTab(uuid(2));
    store->closeTab(uuid(2));
    EXPECT_EQ(store->selectedTab(), uuid(3));
    EXPECT_EQ(storedTabs().size(), 2);

    // Not the selected one: the selection stays, the tabs are still written.
    preferences.remove(SessionStore::tabsKey);
    // Removing the key first makes the write visible: the preference can only be there again if
    // closeTab() wrote it. The same removal before the next call shows that closing a tab that is
    // not open writes nothing.
    store->closeTab(uuid(1));
    EXPECT_EQ(store->selectedTab(), uuid(3));
    EXPECT_EQ(storedTabs(), QStringList{uuid(3).toString(QUuid::WithoutBraces).toUpper()});

    // Not open: nothing is written.
    preferences.remove(SessionStore::tabsKey);
    store->closeTab(uuid(1));
    EXPECT_FALSE(preferences.contains(SessionStore::tabsKey));

    store->closeTab(uuid(3));
    EXPECT_TRUE(store->tabs().isEmpty());
    EXPECT_FALSE(store->selectedTab());
}

TEST_F(SessionStoreTest, DraggingTabs)
{
    auto store = storeWith(3, {1, 2, 3});
    // The dragged tab takes the place its target had. Dragged to the right, 1 lands after 3;
    // dragged to the left, 3 lands before 1.
    store->moveTab(uuid(1), uuid(3));
    EXPECT_EQ(store->tabs(), ids({2, 3, 1}));
    store = storeWith(3, {1, 2, 3});
    store->moveTab(uuid(3), uuid(1));
    EXPECT_EQ(store->tabs(), ids({3, 1, 2}));
    EXPECT_EQ(storedTabs().first(), uuid(3).toString(QUuid::WithoutBraces).toUpper());

    // Watches the two moves that must do nothing: a tab dropped on itself and a target that is not
    // among the tabs. Neither may change the order or send the signal.
    QSignalSpy changed(store.get(), &SessionStore::tabsChanged);
    store->moveTab(uuid(2), uuid(2));
    store->moveTab(uuid(2), uuid(8));
    EXPECT_EQ(store->tabs(), ids({3, 1, 2}));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(SessionStoreTest, SteppingThroughTabsWraps)
{
    auto store = storeWith(3, {1, 2, 3});
    store->setSelectedTab(uuid(3));
    store->selectAdjacentTab(1);
    EXPECT_EQ(store->selectedTab(), uuid(1));
    store->selectAdjacentTab(-1);
    EXPECT_EQ(store->selectedTab(), uuid(3));

    store->setSelectedTab(std::nullopt);
    // With no selection the step is counted from the first tab, so one forward gives the second,
    // not the first. One back from the first wraps to the last.
    store->selectAdjacentTab(1);
    EXPECT_EQ(store->selectedTab(), uuid(2));
    store->setSelectedTab(std::nullopt);
    store->selectAdjacentTab(-1);
    EXPECT_EQ(store->selectedTab(), uuid(3));
}

TEST_F(SessionStoreTest, TabRulesAsATable)
{
    // 0 stands for no selection, 9 for a selected id that is not among the tabs.
    const struct
    {
        const char *what;
        QList<int> tabs;
        int selected;
        int closing;    // 0: select an adjacent tab instead
        // The step may be larger than the number of tabs: from the first of three, 5 steps lead to
        // index 5, which wraps to index 2, tab 3. With one tab each step leads back to it, and
        // with no tabs there must be no division by their number.
        int offset;
        QList<int> tabsAfter;
        int selectedAfter;
    } cases[] = {
        {"close the selected middle tab: its right neighbour", {1, 2, 3}, 2, 2, 0, {1, 3}, 3},
        {"close the selected last tab: the new last", {1, 2, 3}, 3, 3, 0, {1, 2}, 2},
        {"close the selected first tab: the next", {1, 2, 3}, 1, 1, 0, {2, 3}, 2},
        {"close another tab: the selection stays", {1, 2, 3}, 3, 1, 0, {2, 3}, 3},
        {"close the only tab: nothing selected", {1}, 1, 1, 0, {}, 0},
        {"close a tab that is not open: nothing", {1, 2}, 1, 3, 0, {1, 2}, 1},
        {"next from the last wraps to the first", {1, 2, 3}, 3, 0, 1, {1, 2, 3}, 1},
        {"previous from the first wraps to the last", {1, 2, 3}, 1, 0, -1, {1, 2, 3}, 3},
        {"next with none selected counts from the first", {1, 2, 3}, 0, 0, 1, {1, 2, 3}, 2},
        {"previous with none selected: the last", {1, 2, 3}, 0, 0, -1, {1, 2, 3}, 3},
        {"next with one tab and none selected: that tab", {1}, 0, 0, 1, {1}, 1},
        {"a selected id not among the tabs counts as the first", {1, 2, 3}, 9, 0, 1, {1, 2, 3}, 2},
        {"steps further than the tabs wrap again", {1, 2, 3}, 1, 0, 5, {1, 2, 3}, 3},
        {"no tabs: nothing", {}, 0, 0, 1, {}, 0},
    };
    for (const auto &c : cases) {
        // Nine sessions are made whatever the tabs are, so id 9 is a real session that is merely
        // not open. The restored selection is then replaced by the case's own, including none.
        auto store = storeWith(9, c.tabs);
        store->setSelectedTab(c.selected ? std::optional<QUuid>(uuid(c.selected)) : std::nullopt);
        if (c.closing)
            store->closeTab(uuid(c.closing));
        else
            store->selectAdjacentTab(c.offset);
        EXPECT_EQ(store->tabs(), ids(c.tabsAfter)) << c.what;
        EXPECT_EQ(store->selectedTab(), c.selectedAfter ? std::optional<QUuid>(uuid(c.selectedAfter)) : std::nullopt)
            << c.what;
    }
}

TEST_F(SessionStoreTest, TheIssuesOwnSessionIsMadeOnceAndItsBriefWrittenEachTime)
{
    SessionStore store(preferences, nullptr);
    // Set after the store was constructed, with spaces around it. The session must get "ssh box",
    // so the command is read when a session is started, and it is trimmed.
    preferences.setValue(sessionpaths::connectKey, QStringLiteral(" ssh box "));
    const HarnessConfig harness{QStringLiteral("acme/harness"), {}, {}, {}};
    int briefs = 0;
    // The counter puts a new number into each brief, so the file shows which call wrote it last.
    // The branch in the text shows which session record the callback was given.
    const auto brief = [&briefs](const CodeSession &s) { return QStringLiteral("# brief %1 of %2").arg(++briefs).arg(s.branch); };

    const CodeSession first = store.startIssueSession(issue(42, u"Fix login: crash"_qs), harness, u"~/h"_qs, u"Be careful"_qs, brief);
    // The session works in the harness's repository, not in acme/api, where the issue itself is.
    EXPECT_EQ(first.repo, QStringLiteral("acme/harness"));
    EXPECT_EQ(first.harnessRepo, QStringLiteral("acme/harness"));
    EXPECT_EQ(first.harnessPath, QStringLiteral("~/h"));
    // The branch is the issue's number followed by the title in lower case, with the colon and the
    // spaces reduced to single hyphens.
    EXPECT_EQ(first.branch, QStringLiteral("42-fix-login-crash"));
    EXPECT_EQ(first.connect, QStringLiteral("ssh box"));
    EXPECT_EQ(first.instructions, QStringLiteral("Be careful"));
    EXPECT_FALSE(first.isReviewer);
    EXPECT_FALSE(first.role || first.prompt || first.parentID || first.harnessFolder);
    EXPECT_EQ(store.sessions().size(), 1);
    const QString briefFile = SessionStore::sessionFolder(first.id) + u"/brief.md"_qs;
    // Read without running the event loop: unlike the list, the brief is written before
    // startIssueSession() returns.
    EXPECT_EQ(files::readFile(briefFile), QByteArray("# brief 1 of 42-fix-login-crash")) << "on disk before the session starts";
    async::runToCompletion(store.saved());
    // This id comes from the store and can contain letters, so the check also fixes the upper-case
    // form used in the list.
    EXPECT_TRUE(readList().contains(first.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));

    // The second call finds it, unchanged by the new arguments, and writes the brief again.
    const CodeSession second = store.startIssueSession(issue(42, u"Renamed"_qs), harness, u"~/other"_qs, std::nullopt, brief);
    // The issue's id, I_42, is what finds the session. The new title, path and missing
    // instructions do not reach the stored record, so the branch and folder in use stay valid.
    EXPECT_EQ(second, first);
    EXPECT_EQ(store.sessions().size(), 1);
    EXPECT_EQ(files::readFile(briefFile), QByteArray("# brief 2 of 42-fix-login-crash"));
}

TEST_F(SessionStoreTest, TheIssuesOwnSessionIsNoHelperReviewOrPlanning)
{
    SessionStore store(preferences, nullptr);
    // Three sessions share issue I_5, and each has just one trait that rules it out as the issue's
    // own: a parent, a reviewed issue or planning information. The parent, 9, is not in the store,
    // and an empty PlanningInfo is enough; being set is what counts.
    CodeSession helper = session(1);
    helper.issue = issue(5);
    helper.parentID = uuid(9);
    CodeSession review = session(2);
    review.issue = issue(5);
    review.reviewOf = issue(77);
    CodeSession planning = session(3);
    planning.issue = issue(5);
    planning.planning = PlanningInfo{};
    for (const CodeSession &s : {helper, review, planning})
        store.addSession(s);
    EXPECT_FALSE(store.issueSession(u"I_5"_qs));
    // A review is found by the issue in reviewOf, I_77, and not by the one in its issue field,
    // I_5.
    EXPECT_EQ(store.reviewSession(u"I_77"_qs)->id, uuid(2));
    EXPECT_FALSE(store.reviewSession(u"I_5"_qs));

    CodeSession own = session(4);
    own.issue = issue(5);
    // Being archived does not rule a session out. Otherwise starting the issue again would make a
    // second session beside the archived one.
    own.archivedAt = QDateTime::currentDateTimeUtc();
    store.addSession(own);
    EXPECT_EQ(store.issueSession(u"I_5"_qs)->id, uuid(4));

    CodeSession elsewhere = session(6);
    // The org is compared with its case, so "Acme" is another org and four of the five sessions
    // are left.
    elsewhere.issue.org = QStringLiteral("Acme");
    store.addSession(elsewhere);
    const QList<CodeSession> inOrg = store.sessionsInOrg(u"acme"_qs);
    ASSERT_EQ(inOrg.size(), 4);
    EXPECT_EQ(inOrg.first().id, uuid(4));   // newest first
    EXPECT_EQ(inOrg.last().id, uuid(1));
}

TEST_F(SessionStoreTest, RemovingASessionTakesItsHelpersTabsAndFolders)
{
    SessionStore store(preferences, nullptr);
    CodeSession parent = session(1);
    // The parents form a chain: 3 helps 2, and 2 helps 1. Removing 1 must follow it all the way
    // down, while session 4 has no part in it and has to keep everything it has.
    CodeSession helper = session(2);
    helper.parentID = uuid(1);
    CodeSession helpersHelper = session(3);
    helpersHelper.parentID = uuid(2);
    CodeSession other = session(4);
    for (const CodeSession &s : {parent, helper, helpersHelper, other}) {
        store.addSession(s);
        store.openTab(s.id);
        // Each folder gets a folder inside it, so removing only empty folders would not be enough.
        ASSERT_TRUE(QDir().mkpath(SessionStore::sessionFolder(s.id) + u"/nested"_qs));
    }
    // The traces are spread over the family: the tab beside and the attention mark belong to 3,
    // the state to 2 and the draft to 1. Clearing only the session named in the call would leave
    // some of them behind.
    store.setBesideTab(uuid(3));
    store.setState(uuid(2), SessionState::working);
    store.addDraftComment(DiffComment{}, uuid(1));
    store.notify(uuid(3), u"Claude needs you"_qs, u"Permission"_qs, true);
    EXPECT_EQ(store.badgeCount(), 1);

    QList<QUuid> removing;
    QObject::connect(&store, &SessionStore::sessionRemoving, &store, [&removing](const QUuid &id) { removing.append(id); });
    store.removeSession(uuid(1));

    // Helpers go before the session they help, the deepest first, so whoever listens still sees a
    // parent announced after its helpers.
    EXPECT_EQ(removing, ids({3, 2, 1}));
    EXPECT_EQ(store.sessions().keys(), QList<QUuid>{uuid(4)});
    EXPECT_EQ(store.tabs(), ids({4}));
    EXPECT_EQ(store.selectedTab(), uuid(4));
    EXPECT_FALSE(store.besideTab());
    EXPECT_TRUE(store.states().isEmpty());
    EXPECT_TRUE(store.drafts().isEmpty());
    EXPECT_TRUE(store.attention().isEmpty());
    EXPECT_EQ(store.badgeCount(), 0);
    for (int n : {1, 2, 3})
        EXPECT_FALSE(QFileInfo::exists(SessionStore::sessionFolder(uuid(n)))) << n;
    EXPECT_TRUE(QFileInfo::exists(SessionStore::sessionFolder(uuid(4))));
    async::runToCompletion(store.saved());
    EXPECT_EQ(SessionStore(preferences, nullptr).sessions().keys(), QList<QUuid>{uuid(4)});
}

TEST_F(SessionStoreTest, HelpersNamedInACircleAreRemovedOnce)
{
    // Session 1 names 2 as its parent and 2 names 1. The walk over the helpers has to remember
    // whom it has met, or it would go round without end.
    SessionStore store(preferences, nullptr);
    CodeSession a = session(1);
    a.parentID = uuid(2);
    CodeSession b = session(2);
    b.parentID = uuid(1);
    store.addSession(a);
    store.addSession(b);
    store.removeSession(uuid(1));
    EXPECT_TRUE(store.sessions().isEmpty());
}

class Notified : public SessionStoreTest
{
protected:
    // The probe reads the active member each time it is called, so a test moves the application to
    // the background by changing the flag. The two sinks only record what would be shown and
    // withdrawn; no notification of the system is involved.
    void SetUp() override
    {
        store = storeWith(3, {1, 2, 3});
        store->setApplicationActiveProbe([this] { return active; });
        store->setNotificationSink([this](const SessionNotification &n) { posted.append(n); },
                                   [this](const QString &id) { withdrawn.append(id); });
    }

    // The store goes on reading the preferences after its construction, for instance the notify
    // setting. They belong to the base class and so are destroyed after this member.
    std::unique_ptr<SessionStore> store;
    bool active = true;
    QList<SessionNotification> posted;
    QStringList withdrawn;
};

TEST_F(Notified, ANotificationNamesTheSessionAndKeepsTheFirstTime)
{
    store->notify(uuid(2), u"Claude needs you"_qs, u"Allow Bash?"_qs, true);
    ASSERT_EQ(posted.size(), 1);
    const QString text = uuid(2).toString(QUuid::WithoutBraces).toUpper();
    // Compares the whole notification. Its id is the bare session id, the same text that is later
    // passed to the withdrawing sink, and the map carries it again under "session". The "#2 Fix
    // login" line is made from the issue's number and title.
    EXPECT_EQ(posted[0], (SessionNotification{text, u"session."_qs + text, u"Claude needs you"_qs, u"#2 Fix login"_qs,
                                              u"Allow Bash?"_qs, QVariantMap{{u"session"_qs, text}}}));
    const QDateTime first = store->attention().value(uuid(2));
    ASSERT_TRUE(first.isValid());
    store->notify(uuid(2), u"Your turn"_qs, QString(), false);
    // The mark keeps the time of the first notification, so a session that speaks up again does
    // not look as if it had just begun to wait. The second message is still posted.
    EXPECT_EQ(store->attention().value(uuid(2)), first);
    EXPECT_EQ(posted.size(), 2);
    EXPECT_EQ(posted[1].category, QStringLiteral("session"));
}

TEST_F(Notified, NothingWhileTheUserLooksAtTheSession)
{
    // Three things together mean that the user is looking: the session's tab is selected, the
    // window is key and the application is active. Changing only the last one below is enough for
    // the same call to mark the session and post.
    store->setSelectedTab(uuid(1));
    store->setWindowIsKey(true);
    store->notify(uuid(1), u"Your turn"_qs, QString(), false);
    EXPECT_TRUE(store->attention().isEmpty());
    EXPECT_TRUE(posted.isEmpty());

    active = false;
    store->notify(uuid(1), u"Your turn"_qs, QString(), false);
    EXPECT_TRUE(store->attention().contains(uuid(1)));
    EXPECT_EQ(posted.size(), 1);
}

TEST_F(Notified, TurnedOffNotificationsStillMarkTheSession)
{
    // The setting silences the notification but not the mark, so the badge still counts the
    // session.
    preferences.setValue(SessionStore::notifyKey, false);
    store->notify(uuid(1), u"Your turn"_qs, QString(), false);
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_EQ(store->badgeCount(), 1);
    // Only a stored value that reads as off turns notifications off; text that is no flag leaves
    // them on.
    preferences.setValue(SessionStore::notifyKey, u"not a flag"_qs);
    store->notify(uuid(2), u"Your turn"_qs, QString(), false);
    EXPECT_EQ(posted.size(), 1);
}

TEST_F(Notified, NotificationsTurnedOffStayOffAfterARestart)
{
    // What the settings write, read back by the next launch, where the file gives it as text.
    struct Case
    {
        QVariant stored;
        bool posts;
    };
    // Both false and 0 have to stay off once they have been read back. Text that cannot be
    // understood must not count as off just because a real false may come back as text too.
    const Case cases[] = {{false, false}, {0, false}, {true, true}, {u"not a flag"_qs, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        preferences.setValue(SessionStore::notifyKey, c.stored);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const std::unique_ptr<Preferences> restarted = restartedPreferences(preferences, folder.path());
        ASSERT_NE(restarted, nullptr);
        // This store has the restarted preferences but loads the same session list, which
        // storeWith() wrote in SetUp(). Session 1 is therefore known and can be marked.
        SessionStore again(*restarted, nullptr);
        again.setApplicationActiveProbe([] { return false; });
        QList<SessionNotification> shown;
        again.setNotificationSink([&](const SessionNotification &n) { shown.append(n); }, [](const QString &) {});
        again.notify(uuid(1), u"Your turn"_qs, QString(), false);
        EXPECT_EQ(shown.size(), c.posts ? 1 : 0);
        EXPECT_EQ(again.badgeCount(), 1) << "the session is marked either way";
    }
}

TEST_F(Notified, LookingAtWaitingSessionsClearsTheBadge)
{
    // The signal is sent when the number changes, not on every call: up to 1, up to 2, down to 1
    // and down to 0 make the four expected. The window becoming key over tab 3 changes nothing and
    // adds none.
    QSignalSpy badge(store.get(), &SessionStore::badgeCountChanged);
    store->setSelectedTab(uuid(3));
    store->notify(uuid(1), u"Your turn"_qs, QString(), false);
    store->notify(uuid(2), u"Your turn"_qs, QString(), false);
    EXPECT_EQ(store->badgeCount(), 2);

    store->setWindowIsKey(true);   // looking at tab 3, which waits for nothing
    EXPECT_EQ(store->badgeCount(), 2);
    store->setSelectedTab(uuid(1));
    EXPECT_EQ(store->badgeCount(), 1);
    // Looking at the session also withdraws the notification posted for it, by the same id, and
    // leaves the one for session 2 in place.
    EXPECT_EQ(withdrawn, QStringList{uuid(1).toString(QUuid::WithoutBraces).toUpper()});
    store->setSelectedTab(uuid(2));
    EXPECT_EQ(store->badgeCount(), 0);
    EXPECT_EQ(badge.count(), 4);
    EXPECT_EQ(badge.last().first().toInt(), 0);

    // The window coming forward clears the selected session's mark too.
    store->setWindowIsKey(false);
    // Session 2 is still the selected tab, but the window is no longer key, so it is marked. The
    // mark goes as soon as the window is key again, without a change of tab.
    store->notify(uuid(2), u"Your turn"_qs, QString(), false);
    EXPECT_EQ(store->badgeCount(), 1);
    store->setWindowIsKey(true);
    EXPECT_EQ(store->badgeCount(), 0);
}

TEST_F(SessionStoreTest, ReviewDraftsAreCopiedIntoTheirSessionsAndLoadedBack)
{
    {
        SessionStore store(preferences, nullptr);
        store.addSession(session(1));
        ReviewDraft draft;
        draft.postedEvent = QStringLiteral("COMMENT");
        QSignalSpy changed(&store, &SessionStore::sessionsChanged);
        store.setReviewDraft(uuid(1), draft);
        EXPECT_EQ(store.session(uuid(1))->reviewDraft, draft);
        EXPECT_EQ(changed.count(), 1);
        // Setting an equal draft is no change and sends no signal.
        store.setReviewDraft(uuid(1), draft);
        EXPECT_EQ(changed.count(), 1);
        // A draft for a session the store does not have changes no record.
        store.setReviewDraft(uuid(5), draft);
        EXPECT_EQ(changed.count(), 1);
    }
    SessionStore store(preferences, nullptr);
    // The drafts have no place of their own in this check: the new store fills reviewDrafts() from
    // the sessions it has read.
    ASSERT_TRUE(store.reviewDrafts().contains(uuid(1)));
    EXPECT_EQ(store.reviewDrafts().value(uuid(1)).postedEvent, QStringLiteral("COMMENT"));
}

TEST_F(SessionStoreTest, DraftedCommentsAreRemovedByIdAndCleared)
{
    SessionStore store(preferences, nullptr);
    store.addSession(session(1));
    // The id is 100 plus the number, so comment ids cannot be mistaken for the session ids used
    // here. Calling it twice with 1 gives two comments with the id 101 and different texts.
    const auto comment = [](int n, const QString &body) {
        DiffComment c;
        c.id = uuid(100 + n);
        c.path = QStringLiteral("a.cpp");
        c.line = n;
        c.body = body;
        return c;
    };
    store.addDraftComment(comment(1, QStringLiteral("one")), uuid(1));
    store.addDraftComment(comment(2, QStringLiteral("two")), uuid(1));
    store.addDraftComment(comment(1, QStringLiteral("one again")), uuid(1)); // no duplicate check
    store.addDraftComment(comment(3, QStringLiteral("three")), uuid(1));
    // Kept under the id whether or not a session has it.
    store.addDraftComment(comment(4, QStringLiteral("stray")), uuid(9));
    // Four, because the second comment with id 101 is kept beside the first instead of replacing
    // it.
    ASSERT_EQ(store.drafts().value(uuid(1)).size(), 4);
    EXPECT_EQ(store.drafts().value(uuid(9)).size(), 1);

    QSignalSpy changed(&store, &SessionStore::draftsChanged);
    store.removeDraftComment(uuid(150), uuid(1));
    EXPECT_EQ(store.drafts().value(uuid(1)).size(), 4) << "an id not in the list changes nothing";
    EXPECT_EQ(changed.count(), 0);

    // Every comment with the id goes; the rest keep their order.
    store.removeDraftComment(uuid(101), uuid(1));
    EXPECT_EQ(store.drafts().value(uuid(1)), (QList<DiffComment>{comment(2, QStringLiteral("two")), comment(3, QStringLiteral("three"))}));
    EXPECT_EQ(changed.count(), 1);

    store.removeDraftComment(uuid(102), uuid(1));
    store.removeDraftComment(uuid(103), uuid(1));
    EXPECT_TRUE(store.drafts().contains(uuid(1))) << "an emptied list stays as an empty entry";
    EXPECT_TRUE(store.drafts().value(uuid(1)).isEmpty());
    // Comment ids are looked up only under the session given. Asking for one under session 2,
    // which has no drafts, must not create an entry by the lookup itself.
    store.removeDraftComment(uuid(101), uuid(2));
    EXPECT_FALSE(store.drafts().contains(uuid(2))) << "a session without drafts gets no entry";

    // Clearing takes the entry away altogether, unlike removing the comments one by one, which
    // leaves an empty list. Code that asks contains() sees the difference.
    store.clearDraftComments(uuid(9));
    EXPECT_FALSE(store.drafts().contains(uuid(9)));
}

} // namespace
