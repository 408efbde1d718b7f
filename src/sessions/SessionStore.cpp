#include "sessions/SessionStore.h"

#include "foundation/AsyncGuard.h"
#include "foundation/Files.h"
#include "foundation/Json.h"
#include "foundation/OutsideText.h"
#include "harness/HarnessConfig.h"
#include "platform/Notifications.h"
#include "platform/Preferences.h"
#include "sessions/SessionLogging.h"
#include "sessions/SessionPaths.h"
#include "sessions/SessionRunning.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

namespace {

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Oldest first; sessions made at the same moment in a fixed order, so that the file does not
// change from one save to the next without a change of the list.
bool olderFirst(const CodeSession &a, const CodeSession &b)
{
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return a.id.toString() < b.id.toString();
}

QList<CodeSession> sortedSessions(QList<CodeSession> sessions)
{
    std::sort(sessions.begin(), sessions.end(), olderFirst);
    return sessions;
}

QString unreadableSessionsSentence(qsizetype count)
{
    if (count == 1)
        return QStringLiteral("One session in the session list couldn't be read. It's left out here and kept in "
                              "Sessions.json as it was.");
    return QStringLiteral("%1 sessions in the session list couldn't be read. They're left out here and kept in "
                          "Sessions.json as they were.")
        .arg(count);
}

// The list's elements, each as its own text, as far as the list is whole: a list cut short (a
// crash, a full disk) still gives every session before the cut. Empty when it is no list at all.
QList<QByteArray> wholeElements(const QByteArray &list)
{
    QList<QByteArray> elements;
    qsizetype at = 0;
    const auto skipSpace = [&] {
        while (at < list.size() && QChar::isSpace(uchar(list.at(at))))
            ++at;
    };
    skipSpace();
    if (at >= list.size() || list.at(at) != '[')
        return elements;
    ++at;
    while (at < list.size()) {
        skipSpace();
        const qsizetype from = at;
        int depth = 0;
        bool inString = false;
        for (; at < list.size(); ++at) {
            const char c = list.at(at);
            if (inString) {
                if (c == '\\')
                    ++at;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
        }
        if (at >= list.size()) {
            // The list's end is missing: its last element counts only when it is whole.
            if (depth == 0 && !inString && at > from)
                elements.append(list.mid(from).trimmed());
            break;
        }
        if (at > from)
            elements.append(list.mid(from, at - from).trimmed());
        if (list.at(at) == ']')
            break;
        ++at;
    }
    return elements;
}

// Where a list that could not be read is kept: the copy made of these very bytes at an earlier
// launch, or the first name no earlier copy took.
QString asidePath(const QByteArray &bytes)
{
    const QString folder = SessionStore::sessionsDirectory();
    QString aside = folder + QStringLiteral("/Sessions.unreadable.json");
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        if (files::readIfPresent(aside) == bytes)
            break;
        aside = folder + QStringLiteral("/Sessions.unreadable-%1.json").arg(n);
    }
    return aside;
}

QString damagedListSentence(qsizetype read, const QString &aside, bool keptAlready)
{
    QString sentence = read == 0 ? QStringLiteral("The session list couldn't be read, and no session in it could be.")
                       : read == 1
                           ? QStringLiteral("The session list couldn't be read whole. The one session in it that could be read is "
                                            "kept and shown here; the others are left out.")
                           : QStringLiteral("The session list couldn't be read whole. The %1 sessions in it that could be read "
                                            "are kept and shown here; the others are left out.")
                                 .arg(read);
    sentence += keptAlready ? QStringLiteral(" The list as it was is kept in %1.").arg(QDir::toNativeSeparators(aside))
                            : QStringLiteral(" The list as it was will be kept in %1 before a new list is written.")
                                  .arg(QDir::toNativeSeparators(aside));
    return sentence;
}

} // namespace

QString SessionStore::sessionsDirectory()
{
    // The bundle folder's path without making it: saving makes what it needs.
    return files::dataFolder() + QStringLiteral("/dev.orvik.dovrin/Sessions");
}

QString SessionStore::sessionFolder(const QUuid &id)
{
    return sessionsDirectory() + u'/' + idText(id);
}

void SessionStore::writeBrief(const QUuid &id, const QString &brief)
{
    m_running->unwrittenBriefs.insert(id, outsidetext::withoutControls(brief));
    if (const std::optional<QString> problem = writeKeptBrief(id))
        qCWarning(lcSessions) << "cannot write the session's brief, kept for its start:" << *problem;
}

std::optional<QString> SessionStore::writeKeptBrief(const QUuid &id)
{
    const auto kept = m_running->unwrittenBriefs.constFind(id);
    if (kept == m_running->unwrittenBriefs.cend())
        return std::nullopt;
    const QString folder = sessionFolder(id);
    try {
        files::makeFolder(folder);
        files::writeAtomically(folder + QStringLiteral("/brief.md"), kept->toUtf8());
    } catch (const FileError &error) {
        return error.message();
    }
    m_running->unwrittenBriefs.erase(kept);
    return std::nullopt;
}

QString SessionStore::briefText(const QUuid &id) const
{
    if (const auto kept = m_running->unwrittenBriefs.constFind(id); kept != m_running->unwrittenBriefs.cend())
        return *kept;
    const std::optional<QByteArray> bytes = files::readIfPresent(sessionFolder(id) + QStringLiteral("/brief.md"));
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

SessionStore::SessionStore(Preferences &preferences, HarnessStore *harness, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_harness(harness)
    , m_applicationActive([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; })
    , m_running(std::make_unique<SessionRunning>())
    , m_saves(files::writeAtomically, [this](const QString &path) { return std::optional(CacheWriteQueue::Job{path, listEncoder()}); },
              lcSessions)
{
    load();
    loadTabs();
    connect(this, &SessionStore::sessionRemoving, this, &SessionStore::forgetRunning);
    connect(&m_saves, &CacheWriteQueue::errorChanged, this, &SessionStore::saveErrorChanged);
}

SessionStore::~SessionStore()
{
    m_running->stopping.cancel();
    // A list the disk refused is written once more as the application quits: the disk may have
    // room again, and nothing else would change the list before the sessions are forgotten.
    if (saveError())
        saveSessions();
}

std::optional<QString> SessionStore::saveError() const
{
    return m_asideError ? m_asideError : m_saves.error(sessionsFile());
}

void SessionStore::setAsideError(std::optional<QString> sentence)
{
    if (m_asideError == sentence)
        return;
    m_asideError = std::move(sentence);
    Q_EMIT saveErrorChanged();
}

void SessionStore::load()
{
    const std::optional<QByteArray> bytes = files::readIfPresent(sessionsFile(), json::roomForParse);
    if (!bytes)
        return;
    QList<CodeSession> loaded;
    // One at a time: a session this version cannot read costs only itself.
    const auto take = [&](const json::Value &element) {
        try {
            loaded.append(element.as<CodeSession>());
        } catch (const json::DecodeError &error) {
            qCWarning(lcSessions) << "a session of the list cannot be read, kept aside:" << error.message();
            m_unreadable.append(element.rawJson());
        }
    };
    try {
        const json::Document document = json::parse(*bytes);
        const json::Value root = document.root();
        if (!root.isArray())
            root.fail(QStringLiteral("expected a list of sessions"));
        for (const json::Value &element : root.elements())
            take(element);
    } catch (const json::DecodeError &error) {
        qCWarning(lcSessions) << "the session list cannot be read, set aside:" << error.message();
        // What is still whole of it is kept: a damaged list costs only the sessions it lost.
        loaded.clear();
        m_unreadable.clear();
        for (const QByteArray &text : wholeElements(*bytes)) {
            try {
                const json::Document element = json::parse(text);
                take(element.root());
            } catch (const json::DecodeError &) {
                // Not even JSON: it stays in the copy of the list alone, never in the new list.
            }
        }
        // Copied aside now, so that the window can say where it is; a disk that refuses the copy
        // gets it again before the new list is written.
        const QString aside = asidePath(*bytes);
        bool kept = QFileInfo::exists(aside);
        if (!kept) {
            try {
                files::makeFolder(sessionsDirectory());
                files::writeAtomically(aside, *bytes);
                kept = true;
            } catch (const FileError &failure) {
                qCWarning(lcSessions) << "cannot keep the unreadable session list:" << failure.message();
                m_unreadableFile = *bytes;
            }
        }
        m_loadProblem = damagedListSentence(loaded.size(), aside, kept);
    }
    if (!m_loadProblem && !m_unreadable.isEmpty())
        m_loadProblem = unreadableSessionsSentence(m_unreadable.size());

    for (CodeSession &session : loaded) {
        // The stored branch stays even when the session's folder is gone (a finished reviewer's,
        // a worktree removed by hand): the start script makes the folder again on that branch, and
        // the reviewer's prompt and the harness record name it.
        if (session.reviewDraft)
            m_reviewDrafts.insert(session.id, *session.reviewDraft);
        m_sessions.insert(session.id, std::move(session));
    }
}

void SessionStore::loadTabs()
{
    for (const QString &text : m_preferences.stringListValue(tabsKey)) {
        const QUuid id = QUuid::fromString(text);
        if (text.size() != 36 || id.isNull() || !m_sessions.contains(id) || m_tabs.contains(id))
            continue;
        m_tabs.append(id);
    }
    if (!m_tabs.isEmpty())
        m_selectedTab = m_tabs.first();
}

const CodeSession *SessionStore::session(const QUuid &id) const
{
    const auto found = m_sessions.constFind(id);
    return found == m_sessions.constEnd() ? nullptr : &*found;
}

void SessionStore::addSession(const CodeSession &session)
{
    m_sessions.insert(session.id, session);
    Q_EMIT sessionsChanged();
    saveSessions();
}

bool SessionStore::updateSession(const QUuid &id, const std::function<void(CodeSession &)> &change)
{
    const auto found = m_sessions.find(id);
    if (found == m_sessions.end())
        return false;
    CodeSession changed = *found;
    change(changed);
    changed.id = id;
    if (changed == *found)
        return true;
    *found = std::move(changed);
    Q_EMIT sessionsChanged();
    saveSessions();
    return true;
}

void SessionStore::saveSessions()
{
    if (m_unreadableFile) {
        // The list that could not be read goes beside the new one, under a name no earlier one
        // took, before the new list is written: seldom, so here.
        try {
            files::makeFolder(sessionsDirectory());
            files::writeAtomically(asidePath(*m_unreadableFile), *m_unreadableFile);
            m_unreadableFile.reset();
            setAsideError(std::nullopt);
        } catch (const FileError &error) {
            qCWarning(lcSessions) << "cannot keep the unreadable session list:" << error.message();
            setAsideError(error.message());
            return;   // writing the new list now would lose the old one
        }
    }
    // Off this thread: the file's sync can wait on the disk for as long as a frame or many.
    m_saves.markChanged(sessionsFile());
}

std::function<QByteArray()> SessionStore::listEncoder() const
{
    return [sessions = m_sessions, unreadable = m_unreadable] {
        json::Writer writer;
        writer.beginArray();
        for (const CodeSession &session : sortedSessions(sessions.values()))
            writer.value(session);
        for (const QByteArray &raw : unreadable)
            writer.writeRaw(std::string_view(raw.constData(), std::size_t(raw.size())));
        writer.endArray();
        return writer.take();
    };
}

CodeSession SessionStore::startIssueSession(const IssueReference &issue, const HarnessConfig &harness,
                                            const QString &harnessPath, const std::optional<QString> &instructions,
                                            const std::function<QString(const CodeSession &)> &brief)
{
    CodeSession session;
    if (auto existing = issueSession(issue.id)) {
        session = std::move(*existing);
    } else {
        session.id = QUuid::createUuid();
        session.issue = issue;
        session.repo = harness.repo;
        session.branch = sessionpaths::sessionBranchName(issue);
        session.createdAt = QDateTime::currentDateTimeUtc();
        session.connect = sessionpaths::connectCommand(m_preferences);
        session.harnessRepo = harness.repo;
        session.harnessPath = harnessPath;
        session.instructions = instructions;
    }
    addSession(session);

    writeBrief(session.id, brief ? brief(session) : QString());
    return session;
}

QList<CodeSession> SessionStore::sessionsInOrg(const QString &org) const
{
    QList<CodeSession> found;
    for (const CodeSession &session : m_sessions)
        if (session.issue.org == org)
            found.append(session);
    std::sort(found.begin(), found.end(), [](const CodeSession &a, const CodeSession &b) { return olderFirst(b, a); });
    return found;
}

std::optional<CodeSession> SessionStore::reviewSession(const QString &pullRequestId) const
{
    for (const CodeSession &session : m_sessions)
        if (session.reviewOf && session.reviewOf->id == pullRequestId)
            return session;
    return std::nullopt;
}

std::optional<CodeSession> SessionStore::issueSession(const QString &issueId) const
{
    for (const CodeSession &session : m_sessions)
        if (session.issue.id == issueId && !session.parentID && !session.reviewOf && !session.planning)
            return session;
    return std::nullopt;
}

QList<CodeSession> SessionStore::helpers(const QUuid &id) const
{
    QList<CodeSession> found;
    for (const CodeSession &session : m_sessions)
        if (session.parentID == id)
            found.append(session);
    return sortedSessions(std::move(found));
}

void SessionStore::removeSession(const QUuid &id)
{
    // A helper named as its own ancestor (never written by the store, but a list can be edited)
    // must not send this round in circles.
    if (m_removing.contains(id))
        return;
    m_removing.insert(id);
    for (const CodeSession &helper : helpers(id))
        removeSession(helper.id);

    Q_EMIT sessionRemoving(id);
    clearAttention(id);
    const bool had = m_sessions.remove(id) > 0;
    if (m_states.remove(id) > 0)
        Q_EMIT statesChanged(id);
    if (m_drafts.remove(id) > 0)
        Q_EMIT draftsChanged(id);
    if (m_reviewDrafts.remove(id) > 0)
        Q_EMIT reviewDraftsChanged();
    if (m_besideTab == id)
        setBesideTab(std::nullopt);
    closeTab(id);
    if (had)
        Q_EMIT sessionsChanged();
    saveSessions();
    QDir(sessionFolder(id)).removeRecursively();
    m_removing.remove(id);
}

void SessionStore::openTab(const QUuid &id)
{
    if (!m_sessions.contains(id))
        return;
    if (!m_tabs.contains(id)) {
        const qsizetype selected = m_selectedTab ? m_tabs.indexOf(*m_selectedTab) : -1;
        m_tabs.insert(selected >= 0 ? selected + 1 : m_tabs.size(), id);
        saveTabs();
        Q_EMIT tabsChanged();
    }
    setSelectedTab(id);
}

void SessionStore::showSession(const QUuid &id)
{
    if (!m_sessions.contains(id))
        return;
    openTab(id);
    setShowingOverview(false);
}

void SessionStore::closeTab(const QUuid &id)
{
    const qsizetype place = m_tabs.indexOf(id);
    if (place < 0)
        return;
    m_tabs.removeAt(place);
    saveTabs();
    Q_EMIT tabsChanged();
    if (m_selectedTab == id) {
        if (m_tabs.isEmpty())
            setSelectedTab(std::nullopt);
        else
            setSelectedTab(m_tabs.at(std::min(place, m_tabs.size() - 1)));
    }
}

void SessionStore::moveTab(const QUuid &dragged, const QUuid &target)
{
    const qsizetype from = m_tabs.indexOf(dragged);
    const qsizetype to = m_tabs.indexOf(target);
    if (dragged == target || from < 0 || to < 0)
        return;
    // Either way the dragged tab lands in the target's place and the target steps toward where
    // the dragged one came from.
    m_tabs.move(from, to);
    saveTabs();
    Q_EMIT tabsChanged();
}

void SessionStore::selectAdjacentTab(int offset)
{
    const qsizetype n = m_tabs.size();
    if (n == 0)
        return;
    const qsizetype current = m_selectedTab ? std::max<qsizetype>(m_tabs.indexOf(*m_selectedTab), 0) : 0;
    setSelectedTab(m_tabs.at(((current + offset) % n + n) % n));
}

void SessionStore::setSelectedTab(std::optional<QUuid> id)
{
    if (m_selectedTab == id)
        return;
    m_selectedTab = id;
    Q_EMIT selectedTabChanged();
    lookedAt();
}

void SessionStore::setWindowIsKey(bool key)
{
    if (m_windowIsKey == key)
        return;
    m_windowIsKey = key;
    Q_EMIT windowIsKeyChanged();
    lookedAt();
}

void SessionStore::setShowingOverview(bool showing)
{
    if (m_showingOverview == showing)
        return;
    m_showingOverview = showing;
    Q_EMIT showingOverviewChanged();
}

void SessionStore::setBesideTab(std::optional<QUuid> id)
{
    if (m_besideTab == id)
        return;
    m_besideTab = id;
    Q_EMIT besideTabChanged();
}

void SessionStore::saveTabs()
{
    QStringList texts;
    texts.reserve(m_tabs.size());
    for (const QUuid &id : std::as_const(m_tabs))
        texts.append(idText(id));
    m_preferences.setValue(tabsKey, texts);
}

void SessionStore::lookedAt()
{
    if (m_windowIsKey && m_selectedTab)
        clearAttention(*m_selectedTab);
}

bool SessionStore::applicationActive() const
{
    return m_applicationActive && m_applicationActive();
}

void SessionStore::notify(const QUuid &id, const QString &title, const QString &body, bool withActions)
{
    if (m_windowIsKey && m_selectedTab == id && applicationActive())
        return;   // the user is looking at it
    if (!m_attention.contains(id)) {
        m_attention.insert(id, QDateTime::currentDateTimeUtc());
        Q_EMIT attentionChanged();
    }
    updateBadge();

    // Only a stored false (in any of the forms the file gives back) turns notifications off;
    // anything else is on.
    if (!m_preferences.boolValue(notifyKey, true))
        return;
    const CodeSession *session = this->session(id);
    if (!session || !m_post)
        return;
    const QString text = idText(id);
    m_post(SessionNotification{
        .identifier = text,
        .category = withActions ? QStringLiteral("session.") + text : QStringLiteral("session"),
        .title = title,
        .subtitle = session->numberedTitle(),
        .body = body,
        .userInfo = {{QStringLiteral("session"), text}},
        .actions = withActions ? quickreplies::notificationActions(*this, id).mid(0, 4) : QList<QuickReply>{},
    });
}

void SessionStore::clearAttention(const QUuid &id)
{
    if (m_attention.remove(id) == 0)
        return;
    Q_EMIT attentionChanged();
    updateBadge();
    if (m_withdraw)
        m_withdraw(idText(id));
}

void SessionStore::updateBadge()
{
    int count = 0;
    for (auto it = m_attention.cbegin(); it != m_attention.cend(); ++it)
        if (m_sessions.contains(it.key()))
            ++count;
    if (count == m_badgeCount)
        return;
    m_badgeCount = count;
    Q_EMIT badgeCountChanged(count);
}

void SessionStore::setNotifications(Notifications &notifications)
{
    QPointer<Notifications> target(&notifications);
    setNotificationSink(
        [target](const SessionNotification &n) {
            if (!target)
                return;
            if (n.category != u"session") {
                QList<NotificationAction> buttons;
                for (const QuickReply &reply : n.actions)
                    buttons.append({QStringLiteral("keys:") + reply.keys, reply.title});
                target->registerCategory(n.category, buttons);
            }
            auto posting = target->post(n.category, n.title, n.subtitle + u'\n' + n.body, n.userInfo, n.identifier);
            async::detach([](QCoro::Task<bool> task) -> QCoro::Task<> { co_await std::move(task); }(std::move(posting)),
                          lcSessions(), QStringLiteral("posting a session notification"));
        },
        [target](const QString &identifier) {
            if (target)
                target->withdraw(identifier);
        });
}

void SessionStore::setNotificationSink(std::function<void(const SessionNotification &)> post,
                                       std::function<void(const QString &)> withdraw)
{
    m_post = std::move(post);
    m_withdraw = std::move(withdraw);
}

void SessionStore::addDraftComment(const DiffComment &comment, const QUuid &id)
{
    m_drafts[id].append(comment);
    Q_EMIT draftsChanged(id);
}

void SessionStore::removeDraftComment(const QUuid &commentId, const QUuid &id)
{
    const auto found = m_drafts.find(id);
    if (found == m_drafts.end())
        return;
    if (found->removeIf([&commentId](const DiffComment &comment) { return comment.id == commentId; }) > 0)
        Q_EMIT draftsChanged(id);
}

void SessionStore::clearDraftComments(const QUuid &id)
{
    if (m_drafts.remove(id) > 0)
        Q_EMIT draftsChanged(id);
}

void SessionStore::setReviewDraft(const QUuid &id, const ReviewDraft &draft)
{
    const auto found = m_reviewDrafts.constFind(id);
    if (found == m_reviewDrafts.constEnd() || *found != draft) {
        m_reviewDrafts.insert(id, draft);
        Q_EMIT reviewDraftsChanged();
    }
    storeReviewDrafts();
}

void SessionStore::storeReviewDrafts()
{
    bool changed = false;
    for (auto it = m_reviewDrafts.cbegin(); it != m_reviewDrafts.cend(); ++it) {
        const auto session = m_sessions.find(it.key());
        if (session == m_sessions.end() || session->reviewDraft == it.value())
            continue;
        session->reviewDraft = it.value();
        changed = true;
    }
    if (!changed)
        return;
    Q_EMIT sessionsChanged();
    saveSessions();
}

std::optional<SessionState> SessionStore::state(const QUuid &id) const
{
    const auto found = m_states.constFind(id);
    if (found == m_states.constEnd())
        return std::nullopt;
    return *found;
}

void SessionStore::setState(const QUuid &id, SessionState state)
{
    const auto found = m_states.constFind(id);
    if (found != m_states.constEnd() && *found == state)
        return;
    m_states.insert(id, state);
    Q_EMIT statesChanged(id);
}
