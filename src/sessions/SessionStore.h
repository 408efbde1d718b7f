#pragma once

#include "harness/HarnessPromptLibrary.h"
#include "sessions/CodeSession.h"
#include "sessions/DiffComment.h"
#include "sessions/ReviewDraft.h"
#include "sessions/SessionFollowing.h"
#include "sessions/SessionLaunch.h"
#include "sessions/SessionQuickReplies.h"
#include "sessions/SessionTranscript.h"
#include "storage/CacheWriteQueue.h"

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class HarnessStore;
struct SessionRunning;
class Notifications;

//! A desktop notification about a session, as the store builds it.
struct SessionNotification
{
    //! The session id's text: a newer notification of the session replaces the older one.
    QString identifier;
    //! "session.<id>" for one with the session's quick replies, else "session".
    QString category;
    QString title;
    //! "#<issue number> <session title>".
    QString subtitle;
    QString body;
    //! "session": the session id's text, for routing the answer.
    QVariantMap userInfo;
    //! The quick replies offered as its buttons (at most four), each identified by "keys:" and
    //! the reply's keys; only for the category "session.<id>".
    QList<QuickReply> actions = {};

    friend bool operator==(const SessionNotification &, const SessionNotification &) = default;
};
class Preferences;
struct HarnessConfig;

//! The one owner of the Claude Code sessions while the application runs: the session list and its
//! file "Sessions.json", the tabs of the sessions window ("sessionsTabs"), which sessions wait on
//! the user (attention, the badge count, desktop notifications), diff comments drafted for a
//! session, review drafts and the states sessions report. The terminals, polling, transcripts and
//! the harness record add their own operations to it.
//!
//! Every change of a stored record is followed by saveSessions(), which rewrites the whole list
//! atomically. The list is read one session at a time: a session object that cannot be read is
//! kept aside, written back into the file unchanged on every save, and said so (loadProblem()),
//! instead of costing the user every other session. Made once by the app context; main thread only.
class SessionStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionStore)

public:
    //! "Sessions" in Dovrin's bundle folder: holds "Sessions.json" and one folder per session named
    //! by its id's upper-case text. Worked out on each call; nothing is created.
    static QString sessionsDirectory();
    static QString sessionsFile() { return sessionsDirectory() + QStringLiteral("/Sessions.json"); }
    //! The folder of one session in sessionsDirectory().
    static QString sessionFolder(const QUuid &id);
    //! Writes the session's "brief.md" (its folder made first) without the control characters
    //! and escape sequences GitHub's text may hold: claude shows what it reads. A brief the disk
    //! refuses is logged and kept, and written again as the session starts (Try Again, Restart):
    //! the session needs it to start, and it cannot be made again from the file.
    void writeBrief(const QUuid &id, const QString &brief);

    //! Loads the session list and the tabs (see the class note). `harness` may be null in tests;
    //! the store only keeps it for the operations that record sessions.
    SessionStore(Preferences &preferences, HarnessStore *harness, QObject *parent = nullptr);
    ~SessionStore() override;

    Preferences &preferences() const { return m_preferences; }
    HarnessStore *harness() const { return m_harness; }

    // --- The session list ---------------------------------------------------------------------

    const QHash<QUuid, CodeSession> &sessions() const { return m_sessions; }
    const CodeSession *session(const QUuid &id) const;
    //! Stores `session` under its id, replacing one with the same id, and saves.
    void addSession(const CodeSession &session);
    //! Changes the stored session `id` through `change` and saves when the record changed; false
    //! when there is no such session.
    bool updateSession(const QUuid &id, const std::function<void(CodeSession &)> &change);
    //! Forgets the session, its helpers first (each the same way), its tab, attention and the rest
    //! of what the store keeps of it, then deletes its folder in sessionsDirectory(). Worktrees and
    //! the harness are not touched.
    void removeSession(const QUuid &id);
    //! Has "Sessions.json" written on a worker: the sessions oldest first, then the objects kept
    //! aside unread (the latest list when saves pile up; what waits is written before the store
    //! goes). A failure is kept as saveError() until a write succeeds: the list in memory stays
    //! right, and the next change, retrySave() or the store's going writes it again.
    void saveSessions();
    //! Ends once every write of "Sessions.json" asked for so far has ended.
    QCoro::Task<> saved() { return m_saves.written(sessionsFile()); }
    //! Why "Sessions.json" could not be written the last time; none once a write has succeeded since.
    std::optional<QString> saveError() const;
    //! Writes the session list again now (what "Retry" does).
    void retrySave() { saveSessions(); }

    //! The sentence about what "Sessions.json" held that could not be read, for the sessions
    //! window to show; none when everything was read.
    std::optional<QString> loadProblem() const { return m_loadProblem; }
    //! How many session objects are kept aside unread.
    qsizetype unreadableSessionCount() const { return m_unreadable.size(); }

    //! The issue's own session, made when it has none: in the harness checkout at `harnessPath`,
    //! on the branch named from the issue, on the server of the connect command when one is set.
    //! Either way the session is stored and saved, its folder made and "brief.md" written there
    //! with `brief`'s text (again for an existing session). A folder or file that cannot be
    //! written is not reported.
    CodeSession startIssueSession(const IssueReference &issue, const HarnessConfig &harness,
                                  const QString &harnessPath, const std::optional<QString> &instructions,
                                  const std::function<QString(const CodeSession &)> &brief);

    // --- Planning sessions (SessionStorePlanning.cpp) ------------------------------------------

    //! A new session of the role "Plan" in the harness checkout at `harnessPath`, on the branch
    //! "plan-<slug>" ("-2", "-3" added to the slug while a session of that harness has the
    //! branch), its first message the filled authoring prompt and its instructions the chosen team
    //! prompts and skills (the harness's planning defaults when no choice is given); its brief is
    //! written, then it is stored and its tab opened and selected.
    CodeSession makePlanningSession(const QString &org, const QString &topic, const std::optional<QString> &documentPath,
                                    const HarnessConfig &harness, const QString &harnessPath, const QString &authoringPrompt,
                                    const std::optional<PromptChoice> &choice);
    //! Copies the files (path on this computer, may be committed with the plan) into the docs
    //! folder of the planning session `id` where it runs, each word-processor document with a text
    //! copy; records them in the session and tells Claude in its terminal. Files that cannot be
    //! read are left out. Throws SessionError: no such session or no planning session, a file over
    //! 50 MB, no file readable, or the copy failed (its error output, else a sentence); nothing is
    //! recorded then.
    QCoro::Task<> shareDocuments(QList<std::pair<QString, bool>> files, QUuid id);

    // --- Queries --------------------------------------------------------------------------------

    //! The sessions of an organisation (compared exactly), newest first.
    QList<CodeSession> sessionsInOrg(const QString &org) const;
    //! The review session of a pull request, by its node id.
    std::optional<CodeSession> reviewSession(const QString &pullRequestId) const;
    //! The issue's own working session, archived or not: no helper, review or planning session.
    std::optional<CodeSession> issueSession(const QString &issueId) const;
    //! The helpers of a session, oldest first.
    QList<CodeSession> helpers(const QUuid &id) const;

    // --- Tabs ---------------------------------------------------------------------------------

    const QList<QUuid> &tabs() const { return m_tabs; }
    std::optional<QUuid> selectedTab() const { return m_selectedTab; }
    //! Opens the session's tab right after the selected one (at the end without one) and selects
    //! it; an open tab is only selected. Nothing for an unknown session.
    void openTab(const QUuid &id);
    //! What opening a session from outside the sessions window does: its tab opened and selected,
    //! and the window taken off the overview so that the session is what it shows. Nothing for an
    //! unknown session.
    void showSession(const QUuid &id);
    //! Closes the tab; the selection moves to the tab now in its place (the last, or none).
    void closeTab(const QUuid &id);
    //! Drops `dragged` onto `target`: it takes the target's place.
    void moveTab(const QUuid &dragged, const QUuid &target);
    //! Next (+1) and previous (-1) tab, wrapping at both ends.
    void selectAdjacentTab(int offset);
    void setSelectedTab(std::optional<QUuid> id);

    bool windowIsKey() const { return m_windowIsKey; }
    //! Written by the sessions window as it gains and loses focus.
    void setWindowIsKey(bool key);
    bool showingOverview() const { return m_showingOverview; }
    void setShowingOverview(bool showing);
    std::optional<QUuid> besideTab() const { return m_besideTab; }
    void setBesideTab(std::optional<QUuid> id);

    // --- Attention and notifications -------------------------------------------------------------

    //! The sessions waiting on the user, each with when it first asked since the user last looked.
    const QHash<QUuid, QDateTime> &attention() const { return m_attention; }
    //! The number the tray shows: waiting sessions that still exist.
    int badgeCount() const { return m_badgeCount; }
    //! Marks the session as waiting and posts a notification about it, unless the user is looking
    //! at it (the sessions window in front with its tab selected). "sessionsNotify" false keeps the
    //! notification back but not the mark.
    void notify(const QUuid &id, const QString &title, const QString &body, bool withActions);
    void clearAttention(const QUuid &id);
    //! Posts through `notifications` (the subtitle leads the body: desktop notifications have no
    //! subtitle line of their own).
    void setNotifications(Notifications &notifications);
    //! Where notifications go and how they are withdrawn (by identifier); by default nowhere.
    void setNotificationSink(std::function<void(const SessionNotification &)> post,
                             std::function<void(const QString &)> withdraw);
    //! Whether the application is in front; by default Qt's application state.
    void setApplicationActiveProbe(std::function<bool()> probe) { m_applicationActive = std::move(probe); }

    // --- Drafts ---------------------------------------------------------------------------------

    const QHash<QUuid, QList<DiffComment>> &drafts() const { return m_drafts; }
    //! Appends a diff comment to the session's drafts (memory only, no duplicate check).
    void addDraftComment(const DiffComment &comment, const QUuid &id);
    //! Removes every comment `commentId` names from the session's drafts (an emptied list stays).
    void removeDraftComment(const QUuid &commentId, const QUuid &id);
    //! Drops the session's drafts.
    void clearDraftComments(const QUuid &id);
    const QHash<QUuid, ReviewDraft> &reviewDrafts() const { return m_reviewDrafts; }
    //! Replaces the review draft of a session and copies it into the record.
    void setReviewDraft(const QUuid &id, const ReviewDraft &draft);
    //! Copies every review draft that differs into its session's record; saves once if any did.
    void storeReviewDrafts();

    // --- States -------------------------------------------------------------------------------

    const QHash<QUuid, SessionState> &states() const { return m_states; }
    std::optional<SessionState> state(const QUuid &id) const;
    void setState(const QUuid &id, SessionState state);

    // --- Running sessions: states and terminal messages (SessionStoreStates.cpp) ---------------

    //! Acts on one private terminal message of a session: "changed", "state:<word>", or
    //! "pr:<address>" for a pull request on the configured GitHub web host, each after the secret
    //! of the session's current launch and ";". A message without it is ignored: anything shown in
    //! the terminal could print one.
    void handleTerminalMessage(const QString &payload, const QUuid &id);
    //! Records a session's new state and tells the user what it means: "Claude needs you", "Your
    //! turn" after a turn of work; a state it already has changes nothing.
    void applyState(SessionState state, const QUuid &id);
    //! Adds a pull request the session reported (once) and records it in the harness.
    void addPullRequestURL(const QUrl &url, const QUuid &id);
    //! `url` when it is still a pull request on the configured GitHub web host, for opening a
    //! stored address; none otherwise.
    std::optional<QUrl> openablePullRequest(const QUrl &url) const;
    //! Changes each session reported, raised by one per report.
    const QHash<QUuid, int> &changeCounts() const;

    // --- Terminals (SessionStoreTerminals.cpp) --------------------------------------------------

    //! How terminals are made; the views register theirs. Without one no session is launched.
    void setTerminalFactory(sessions::TerminalFactory factory);
    //! The session's terminal, made when it has none and launched when it is not running; null
    //! without a terminal factory.
    sessions::SessionTerminalHandle *ensureTerminal(const CodeSession &session);
    sessions::SessionTerminalHandle *existingTerminal(const QUuid &id) const;
    bool isTerminalRunning(const QUuid &id) const;
    //! Whether Claude itself is the program of the session's running terminal, so that text typed
    //! there reaches Claude and not the shell its start script leaves behind (after Claude ends,
    //! or when its start failed). On this computer the terminal's foreground process decides; for a
    //! session on a server (or a terminal that cannot tell) the state the session last reported:
    //! working, idle or needs-you.
    bool isClaudeRunning(const QUuid &id) const;
    //! What a pane says when a send was refused because Claude does not run.
    static inline const QString claudeNotRunningSentence =
        QStringLiteral("Claude isn't running in this session. Resume it first.");
    //! Types a prompt into the session's terminal while Claude runs there (isClaudeRunning); false,
    //! typing nothing, otherwise.
    [[nodiscard]] bool sendText(const QString &text, const QUuid &id);
    //! Types a prompt that carries other people's words (review comments, check names) only as one
    //! bracketed paste, so none of it can act as keys; false, typing nothing, when Claude does not
    //! run there or the terminal did not ask for bracketed paste.
    [[nodiscard]] bool sendPastedText(const QString &text, const QUuid &id);
    //! Presses keys in the session's running terminal (Esc, Return); false when it has none or it ended.
    bool sendKeys(const QString &keys, const QUuid &id);
    //! Ends the process of the session's running terminal; the end arrives as "stopped".
    void stopTerminal(const QUuid &id);
    //! Why the session's last launch did not start its terminal (its start script could not be
    //! written); none once a launch has started it. The session's state is then "failed".
    std::optional<QString> launchProblem(const QUuid &id) const;
    //! The workspace folder on this computer, "~" expanded.
    QString workspacePath() const;
    //! Sessions whose terminal runs, oldest first (the quit guard asks).
    QList<CodeSession> runningSessions() const;

    // --- Following running sessions (SessionStorePolling.cpp) -------------------------------------

    //! Starts the loop that follows running sessions about once a second, unless it runs.
    void startPolling();
    bool isPolling() const;
    //! One pass: each running local session's files, its transcript every second pass, each
    //! server session every second pass. False when no terminal runs.
    bool poll();
    //! Applies one reading of a session's `state`, `pr` and `changed`.
    void applyPolledFiles(const sessions::PolledFiles &files, const QUuid &id);
    //! What each session's transcript says so far.
    const QHash<QUuid, SessionTranscript> &transcripts() const;

    // --- The session's record in the harness (SessionStoreRecording.cpp) -------------------------

    //! Commits the session's brief and "session.json" to its harness's default branch; a failure
    //! becomes the session's record error. `startedBy`: the signed-in user's login, when known.
    QCoro::Task<> recordInHarness(QUuid id, std::optional<QString> startedBy);
    //! Adds a pull request to a recorded session's "session.json" (in the background).
    void recordPullRequestInHarness(const QUrl &url, const QUuid &id);
    //! The last failure of recording each session, cleared by the next success.
    const QHash<QUuid, QString> &recordErrors() const;

    // --- Launching and answering (SessionStoreAnswers.cpp) ---------------------------------------

    //! The team's prompts and skills of the organisation's harness repository `repo`, from the
    //! index the harness store keeps for it; empty while none is loaded (views follow
    //! HarnessStore::indexChanged to show it once it is).
    HarnessPromptLibrary teamPromptsAndSkills(const QString &org, const QString &repo) const;
    //! Whether the session waits on the user: its terminal runs and its transcript has an open
    //! question, or its state is "needs you".
    bool isAwaitingAnswer(const QUuid &id) const;

    //! "sessionsNotify", "sessionsTabs": the preferences the store reads and writes.
    static inline const QString tabsKey = QStringLiteral("sessionsTabs");
    static inline const QString notifyKey = QStringLiteral("sessionsNotify");

Q_SIGNALS:
    //! The session list changed (a record added, changed or removed).
    void sessionsChanged();
    //! saveError() changed.
    void saveErrorChanged();
    void tabsChanged();
    void selectedTabChanged();
    void windowIsKeyChanged();
    void showingOverviewChanged();
    void besideTabChanged();
    void attentionChanged();
    void badgeCountChanged(int count);
    void draftsChanged(const QUuid &id);
    void reviewDraftsChanged();
    void statesChanged(const QUuid &id);
    //! A session is being removed: whatever else keeps something of it drops it now (its terminal
    //! ends, its transcript is forgotten).
    void sessionRemoving(const QUuid &id);
    void changeCountsChanged(const QUuid &id);
    void transcriptsChanged(const QUuid &id);
    void recordErrorsChanged(const QUuid &id);
    //! A session's terminal started or ended.
    void terminalsChanged(const QUuid &id);
    //! launchProblem() of the session changed.
    void launchProblemsChanged(const QUuid &id);

private:
    void load();
    //! What writes the list as it stands now, on a worker.
    std::function<QByteArray()> listEncoder() const;
    QString uniquePlanningSlug(const QString &slug, const QString &harnessRepo) const;
    void loadTabs();
    void saveTabs();
    void setAsideError(std::optional<QString> sentence);
    void updateBadge();
    //! Clears the selected session's attention when the user looks at it.
    void lookedAt();
    bool applicationActive() const;

    Preferences &m_preferences;
    HarnessStore *m_harness = nullptr;
    std::function<void(const SessionNotification &)> m_post;
    std::function<void(const QString &)> m_withdraw;
    std::function<bool()> m_applicationActive;

    QHash<QUuid, CodeSession> m_sessions;
    // Session objects of the file that could not be read, as they were, written back on each save.
    QList<QByteArray> m_unreadable;
    // A file that was not a list at all, kept once beside the new one at the next save.
    std::optional<QByteArray> m_unreadableFile;
    std::optional<QString> m_loadProblem;
    //! The brief of the session as written, or as kept when the disk refused it; empty for none.
    QString briefText(const QUuid &id) const;
    //! Writes the brief the disk refused before; why it could not be written, none when it was
    //! (or nothing waited).
    std::optional<QString> writeKeptBrief(const QUuid &id);

    // Why the unreadable list could not be kept aside (then the new list is not written either).
    std::optional<QString> m_asideError;
    QList<QUuid> m_tabs;
    std::optional<QUuid> m_selectedTab;
    bool m_windowIsKey = false;
    bool m_showingOverview = false;
    std::optional<QUuid> m_besideTab;
    QHash<QUuid, QDateTime> m_attention;
    int m_badgeCount = 0;
    QHash<QUuid, QList<DiffComment>> m_drafts;
    QHash<QUuid, ReviewDraft> m_reviewDrafts;
    QHash<QUuid, SessionState> m_states;
    // The sessions removeSession() is working through.
    QSet<QUuid> m_removing;

    // Running sessions: terminals, polling, transcripts, record errors.
    void startInTerminal(const CodeSession &session, sessions::SessionTerminalHandle &terminal);
    void setLaunchProblem(const QUuid &id, std::optional<QString> sentence);
    void forgetRunning(const QUuid &id);
    void readLocalTranscript(const QUuid &id, std::function<void()> completion);
    void pollRemote(const CodeSession &session);
    void storeTranscript(const QUuid &id, const SessionTranscript &summary);
    void setRecordError(const QUuid &id, std::optional<QString> error);
    QCoro::Task<> pollingLoop();
    std::unique_ptr<SessionRunning> m_running;
    // Last, so that it goes first and writes what waits while the list is still here.
    CacheWriteQueue m_saves;
};
