/*
 * Keeps one conversation per organisation and carries its questions to Claude through the runner.
 * ask() stores the question, marks the conversation working and detaches send(), which gathers
 * context for a first question, waits for the workspace record to be written, runs Claude and
 * stores the reply or an error. A workspace's name sits in m_workspaces while a conversation uses
 * it and in m_leftovers while it is being removed; the record file names the union of both.
 * Coroutines check that the object still exists before they touch its members after an await.
 */
#include "claude/AskConversations.h"

#include "claude/ClaudeLogging.h"
#include "foundation/AsyncGuard.h"
#include "foundation/Files.h"
#include "foundation/Json.h"

#include <QDir>
#include <QPointer>

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

//! The workspaces that may be left where Claude runs, as written beside Dovrin's other files.
struct WorkspaceRecord
{
    QStringList workspaces;
    static constexpr auto fields = std::tuple{json::defaulted("workspaces", &WorkspaceRecord::workspaces)};
};

const QString workspacePrefix = QStringLiteral("dovrin-ask-");

} // namespace

// A name must start with the prefix and come back unchanged from cleanWorkspaceName(); others are
// dropped without a word. Duplicates collapse in the set.
QSet<QString> askworkspaces::leftovers(const QByteArray &record)
{
    QSet<QString> names;
    for (const QString &name : json::decode<WorkspaceRecord>(record).workspaces)
        if (name.startsWith(workspacePrefix) && claude::cleanWorkspaceName(name) == name)
            names.insert(name);
    return names;
}

QByteArray askworkspaces::record(const QStringList &names)
{
    return json::encode(WorkspaceRecord{names});
}

AskConversations::AskConversations(claude::ClaudeRunner &runner, ContextFiles contextFiles, Gather gather,
                                   QObject *parent)
    : QObject(parent)
    , m_runner(runner)
    , m_contextFiles(std::move(contextFiles))
    , m_gather(std::move(gather))
    , m_record(files::writeAtomically, [this](const QString &) { return std::optional(recordJob()); }, lcClaude)
{
    // A run that was killed could not remove its workspaces, which hold the organisation's data:
    // they go now. Only names of this page's own form are taken from the file.
    if (const std::optional<QByteArray> bytes = files::readIfPresent(recordPath())) {
        try {
            // A record that does not decode is only logged: m_leftovers stays empty and the
            // program starts as if there were none.
            m_leftovers = askworkspaces::leftovers(*bytes);
        } catch (const json::DecodeError &error) {
            qCWarning(lcClaude).noquote() << "The list of ask workspaces cannot be read:" << error.message();
        }
    }
    if (!m_leftovers.isEmpty())
        async::detach(removeLeftovers(), lcClaude(), QStringLiteral("removing the ask workspaces of an earlier run"));
}

QString AskConversations::recordPath()
{
    return QDir(files::bundleFolder()).filePath(QStringLiteral("AskWorkspaces.json"));
}

QCoro::Task<> AskConversations::removeLeftovers()
{
    const QPointer<AskConversations> self(this);
    auto targeting = m_runner.target();
    co_await std::move(targeting);
    if (!self)
        co_return;
    // The loop runs over a copy, because forgetWorkspace() and removeLeftover() may change
    // m_leftovers while a removal is awaited. Names added meanwhile have a removal of their own.
    const QSet<QString> leftovers = m_leftovers;
    for (const QString &name : leftovers) {
        auto removing = m_runner.removeWorkspace(name);
        co_await std::move(removing);
        if (!self)
            co_return;
        m_leftovers.remove(name);
    }
    // One write serves the whole batch. A program killed before it still has the names in the
    // file, so the next start tries them again.
    saveRecord();
}

QCoro::Task<> AskConversations::removeLeftover(QString name)
{
    const QPointer<AskConversations> self(this);
    auto removing = m_runner.removeWorkspace(name);
    co_await std::move(removing);
    // The name is already out of the set when removeWorkspacesNow() ran during the wait, and then
    // there is nothing new to write.
    if (self && m_leftovers.remove(name))
        saveRecord();
}

void AskConversations::saveRecord()
{
    // Off this thread: the file's sync can wait on the disk for as long as a frame or many.
    m_record.markChanged(recordPath());
}

// Conversations' names come first, sorted, then the leftovers not among them: workspaces {b, a}
// with leftovers {b, c} give a, b, c.
CacheWriteQueue::Job AskConversations::recordJob() const
{
    QStringList names = workspaces();
    for (const QString &name : m_leftovers)
        if (!m_workspaces.contains(name))
            names.append(name);
    if (names.isEmpty())
        return {recordPath(), {}};
    // The names are captured by value, so the job can run on another thread without reading the
    // sets.
    return {recordPath(), [names] { return askworkspaces::record(names); }};
}

AskConversations::~AskConversations()
{
    // Questions still running are cancelled before their workspaces are taken away.
    for (const CancellationToken &token : std::as_const(m_running))
        token.cancel();
    removeWorkspacesNow();
}

// The pointer leads into m_conversations, so it holds only until ask() or startOver() next changes
// that hash.
const AskConversations::Conversation *AskConversations::conversation(const QString &org) const
{
    const auto found = m_conversations.constFind(org);
    return found == m_conversations.cend() ? nullptr : &*found;
}

QString AskConversations::workspaceName(const QString &org, const QString &conversationId)
{
    // Organisation "acme" and an id beginning "3f2a9c10-" give "dovrin-ask-acme-3f2a9c10". The
    // start must stay equal to workspacePrefix, or leftovers() would pass over the name at the
    // next start.
    return QStringLiteral("dovrin-ask-") + org + u'-' + conversationId.left(8);
}

QString AskConversations::firstPrompt(const QString &org, const QString &question)
{
    return QStringLiteral("You're answering questions about the engineering org ") + org
           + QStringLiteral(" from the files in this folder (start with README.md). Answer from the data, cite "
                            "issues and PRs by repo#number with their links, say when the data doesn't cover "
                            "something, and keep it short. Don't modify anything.\n\nQuestion: ")
           + question;
}

const QStringList &AskConversations::allowedTools()
{
    // The page tells the user that Claude can't change anything; a tool added here that writes
    // would make that untrue.
    static const QStringList tools{QStringLiteral("Read"), QStringLiteral("Grep"), QStringLiteral("Glob")};
    return tools;
}

const QString &AskConversations::stoppedSentence()
{
    static const QString sentence = QStringLiteral("Stopped before Claude answered.");
    return sentence;
}

bool AskConversations::ask(const QString &org, const QString &text, const Scope &scope)
{
    const QString question = text.trimmed();
    if (question.isEmpty())
        return false;
    Conversation conversation;
    if (const Conversation *existing = this->conversation(org)) {
        if (existing->working)
            return false;
        // The changes are made on a copy, which the insert below puts back whole.
        conversation = *existing;
    } else {
        conversation.id = newId();
    }
    // Only a session that answered is resumed: after a failed first question the next one starts
    // a session of its own (a new id and workspace), with the context files again.
    const bool first = !conversation.answered;
    if (first && !conversation.messages.isEmpty()) {
        // The earlier messages stay on show, but the new session is sent only the new question.
        forgetWorkspace(workspaceName(org, conversation.id));
        conversation.id = newId();
    }
    conversation.messages.append({QUuid::createUuid(), true, question});
    conversation.working = true;
    conversation.error.reset();

    claude::RunRequest request;
    request.prompt = first ? firstPrompt(org, question) : question;
    request.workspace = workspaceName(org, conversation.id);
    request.allowedTools = allowedTools();
    request.sessionId = conversation.id;
    request.resume = !first;
    // True for a first question, whose name is new; a follow-up finds its workspace already
    // listed.
    if (!m_workspaces.contains(*request.workspace)) {
        m_workspaces.insert(*request.workspace);
        saveRecord();
    }

    const QString id = conversation.id;
    m_conversations.insert(org, std::move(conversation));
    CancellationToken token;
    // Conversation and token are in place before the signal and send(), since a slot may call
    // stop() and send() may run at once up to its first wait.
    m_running.insert(org, token);
    Q_EMIT changed(org);
    async::detach(send(org, id, std::move(request), first ? std::optional<Scope>(scope) : std::nullopt, token),
                  lcClaude(), QStringLiteral("asking Claude about ") + org);
    return true;
}

QCoro::Task<> AskConversations::send(QString org, QString id, claude::RunRequest request, std::optional<Scope> context,
                                     CancellationToken token)
{
    const QPointer<AskConversations> self(this);
    std::optional<QString> reply;
    QString failure;
    try {
        if (context) {
            // The context is complete from the first question: what the files are read from comes
            // into the stores first, whatever the pages have loaded so far.
            if (m_gather) {
                auto gathering = m_gather(org, *context, token);
                co_await std::move(gathering);
                if (!self)
                    co_return;
            }
            // Catches a stop that came while gathering, before the context files are built.
            token.throwIfCancelled();
            if (m_contextFiles)
                request.files = m_contextFiles(org, *context);
        }
        // The workspace is named in the record before it is made, so that a run killed meanwhile
        // still has it removed at the next start.
        auto recorded = m_record.written(recordPath());
        co_await std::move(recorded);
        if (!self)
            co_return;
        token.throwIfCancelled();
        auto running = m_runner.run(std::move(request), token);
        reply = co_await std::move(running);
    } catch (const CancelledError &) {
        failure = stoppedSentence();
    } catch (const AppError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        qCWarning(lcClaude) << "asking Claude failed:" << error.what();
        failure = QStringLiteral("Something went wrong.");
    }
    if (!self)
        co_return;
    // startOver() may have dropped this conversation during the run, and a new question may have
    // begun another under the same organisation. The id tells them apart: a late reply is
    // discarded, and the newer question's token stays in m_running.
    const auto found = m_conversations.find(org);
    if (found == m_conversations.end() || found->id != id)
        co_return;
    m_running.remove(org);
    if (reply) {
        found->messages.append({QUuid::createUuid(), false, *reply});
        // Nothing sets this back, so a later failure still lets the next question resume the
        // session.
        found->answered = true;
    } else {
        found->error = failure;
    }
    found->working = false;
    Q_EMIT changed(org);
}

// Only cancels: the conversation stays working until send() has wound up and stored the sentence.
void AskConversations::stop(const QString &org)
{
    const auto running = m_running.constFind(org);
    if (running != m_running.cend())
        running->cancel();
}

void AskConversations::startOver(const QString &org)
{
    const auto found = m_conversations.constFind(org);
    if (found == m_conversations.cend())
        return;
    stop(org);
    m_running.remove(org);
    // Uses found, so it must come before the conversation is removed from the hash.
    forgetWorkspace(workspaceName(org, found->id));
    m_conversations.remove(org);
    Q_EMIT changed(org);
}

void AskConversations::forgetWorkspace(const QString &name)
{
    // No save is needed after this: the name only moves from one set to the other, and the record
    // holds both.
    if (!m_workspaces.remove(name))
        return;
    // Kept in the record until it is gone.
    m_leftovers.insert(name);
    async::detach(removeLeftover(name), lcClaude(), QStringLiteral("removing an ask workspace"));
}

void AskConversations::removeWorkspacesNow()
{
    // A second call, such as the destructor's after one made on quitting, ends here because the
    // first emptied both sets.
    if (m_workspaces.isEmpty() && m_leftovers.isEmpty())
        return;
    QStringList names = workspaces();
    for (const QString &name : std::as_const(m_leftovers))
        if (!m_workspaces.contains(name))
            names.append(name);
    m_runner.removeWorkspacesNow(names);
    m_workspaces.clear();
    m_leftovers.clear();
    // With no names left, this asks for the file itself to be removed.
    saveRecord();
}

QStringList AskConversations::workspaces() const
{
    QStringList names(m_workspaces.cbegin(), m_workspaces.cend());
    // A set has no fixed order; sorting gives the same list for the same names.
    names.sort();
    return names;
}
