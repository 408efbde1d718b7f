/*
 * Takes one harness document from prompt to posted GitHub issues. The draftissues functions build
 * the prompt, decode the JSON reply and order the repositories, keeping no state; DraftIssuesModel
 * holds the drafts, the parent and the progress flags. Control runs from askClaude() through
 * applyReply() to the user's edits by the setters, then createDraftedIssues(), which writes each
 * outcome back into the same drafts. Listeners hear changed(), which carries no detail, so they
 * reread the model. Both coroutines can outlast the model, so after an await they test a QPointer
 * before touching a member.
 */
#include "harness/DraftIssues.h"
#include "foundation/Graphemes.h"
#include "shell/PageTitles.h"

#include "claude/ClaudeReply.h"
#include "claude/ClaudeRunner.h"
#include "foundation/AsyncGuard.h"
#include "foundation/TrimBlanks.h"
#include "github/IssueWrites.h"
#include "harness/HarnessLogging.h"
#include "harness/HarnessReferenceCache.h"
#include "harness/HarnessTable.h"
#include "org/RepoProject.h"

#include <algorithm>
#include <QHash>

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace {

// Strict on types, lenient on absence: a missing or null repo or labels leaves that field empty,
// while a wrong type rejects the item. So {"title": "A", "body": "", "repo": null} passes, and the
// same with "repo": 5 does not.
std::optional<DraftReply::Item> itemOf(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // value() gives an undefined value for a missing key, so the isString() test below covers a
    // missing title or body as well as one of the wrong type.
    const QJsonValue title = object.value(QStringLiteral("title"));
    const QJsonValue body = object.value(QStringLiteral("body"));
    if (!title.isString() || !body.isString())
        return std::nullopt;
    DraftReply::Item item{title.toString(), body.toString(), std::nullopt, std::nullopt};
    const QJsonValue repo = object.value(QStringLiteral("repo"));
    if (repo.isString())
        item.repo = repo.toString();
    else if (!repo.isNull() && !repo.isUndefined())
        return std::nullopt;
    const QJsonValue labels = object.value(QStringLiteral("labels"));
    if (labels.isArray()) {
        QStringList names;
        for (const QJsonValue &label : labels.toArray()) {
            // One label that is no string costs the whole item, and through decodeDraftReply() the
            // whole candidate reply.
            if (!label.isString())
                return std::nullopt;
            names.append(label.toString());
        }
        item.labels = names;
    } else if (!labels.isNull() && !labels.isUndefined()) {
        return std::nullopt;
    }
    return item;
}

} // namespace

namespace draftissues {

// The JSON keys asked for here are the ones decodeDraftReply() and itemOf() read, so the two sides
// must change together. The pieces are joined with + rather than arg(), which leaves a "%1" in the
// document's own text as it stands. Text past the 40000 limit isn't sent, so a very long document
// is drafted from its beginning.
QString buildDraftPrompt(const HarnessDocument &document, const QStringList &repos)
{
    const QString kind = harnesstable::singular(document.kind);
    QString prompt = QStringLiteral("This is a ") + kind + QStringLiteral(" from our team's harness repo (") + document.path
        + QStringLiteral("). Break it into GitHub issues an engineer, or an AI coding agent, could each pick up and finish: "
                         "one deliverable each, in the order they'd be done, with a description that says what to do, how "
                         "it'll be checked, and links back to the ")
        + kind + QStringLiteral(". Pick each one's repo from: ") + repos.mid(0, 15).join(QStringLiteral(", "))
        + QStringLiteral(". ")
        + (document.subjectReferences().isEmpty() ? QStringLiteral("Also propose a parent issue for them all.")
                                                  : QStringLiteral("They'll go under the issue the document is about."))
        + QStringLiteral("\n\nReply with only JSON: {\"parent\": {\"title\": \"...\", \"body\": \"...\"} or null, \"issues\": "
                         "[{\"title\": \"...\", \"body\": \"<Markdown>\", \"repo\": \"owner/name\", \"labels\": [\"...\"]}]}"
                         "\n\nThe ")
        + kind + QStringLiteral(":\n\n") + graphemes::prefix(document.text, 40000);
    return prompt;
}

// The comparison is exact, so a repository differing only in case becomes a choice of its own.
// With "acme/docs" and the list acme/api, acme/web, the choices are acme/docs, acme/api, acme/web;
// an empty `repo` puts a blank choice first.
QList<RepoChoice> repoChoices(const QString &repo, const QStringList &repos)
{
    QStringList all = repos;
    if (!repos.contains(repo))
        all.prepend(repo);
    QList<RepoChoice> choices;
    choices.reserve(all.size());
    for (const QString &each : std::as_const(all))
        choices.append({pagetitles::lastPiece(each), each});
    return choices;
}

// All or nothing for each candidate text: returning nothing from the lambda rejects the candidate,
// so one malformed issue is never dropped quietly from an otherwise good list. An empty "issues"
// array is accepted and gives a reply without drafts.
std::optional<DraftReply> decodeDraftReply(const QString &reply)
{
    return claude::decodeReply(reply, [](const QJsonDocument &json) -> std::optional<DraftReply> {
        if (!json.isObject())
            return std::nullopt;
        const QJsonObject root = json.object();
        const QJsonValue issues = root.value(QStringLiteral("issues"));
        if (!issues.isArray())
            return std::nullopt;
        DraftReply out;
        for (const QJsonValue &value : issues.toArray()) {
            const std::optional<DraftReply::Item> item = itemOf(value);
            if (!item)
                return std::nullopt;
            out.issues.append(*item);
        }
        const QJsonValue parent = root.value(QStringLiteral("parent"));
        // Null and missing both mean that no parent was proposed. Anything else has to be a full
        // item, or the candidate is rejected along with its issues.
        if (!parent.isNull() && !parent.isUndefined()) {
            out.parent = itemOf(parent);
            if (!out.parent)
                return std::nullopt;
        }
        return out;
    });
}

// A title "Plan [v2]" gives the link text "Plan \[v2\]". The address is fully encoded because a
// bare space would end a Markdown link's target.
QString sourceNote(const QString &title, const QUrl &url)
{
    // The title is the document's own text: brackets would end the link's text early.
    QString text = title;
    text.replace(u'[', QStringLiteral("\\[")).replace(u']', QStringLiteral("\\]"));
    return QStringLiteral("\n\nFrom [") + text + QStringLiteral("](") + url.toString(QUrl::FullyEncoded) + QStringLiteral(").");
}

// Counts the records by repository, sorts by count and filters last. Records of web, api, api,
// docs count as web 1, api 2, docs 1 and come out as api, web, docs. Without a history the list is
// empty.
QStringList offeredRepos(const IssueHistory *history, const OrgConfig &config)
{
    QList<QPair<QString, int>> counts;
    // Maps a repository to its position in `counts`. The positions hold only until the sort below
    // moves the entries.
    QHash<QString, qsizetype> at;
    if (history) {
        for (const IssueRecord &record : history->issues) {
            const auto found = at.constFind(record.repo);
            if (found == at.cend()) {
                at.insert(record.repo, counts.size());
                counts.append({record.repo, 1});
            } else {
                ++counts[*found].second;
            }
        }
    }
    // Stable, so repositories with equal counts keep the order in which the history first names
    // them. The order matters to setRepos(), which takes a reordered list for a changed one.
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QStringList out;
    for (const auto &[repo, count] : std::as_const(counts)) {
        if (!isRepoExcluded(repo, config.excludedRepos, config.focusRepos))
            out.append(repo);
    }
    return out;
}

} // namespace draftissues

DraftIssuesModel::DraftIssuesModel(HarnessIndex index, HarnessDocument document, QStringList repos, QUrl webRoot,
                                   QObject *parent)
    : QObject(parent)
    , m_index(std::move(index))
    , m_document(std::move(document))
    , m_repos(std::move(repos))
    , m_web(std::move(webRoot))
{
}

// Replaces the draft whole, its id and `made` included, so callers pass an edited copy of the
// current draft. A copy without `made` would let the next run make that issue again. A position
// out of range changes nothing and sends no signal.
void DraftIssuesModel::setDraft(qsizetype position, DraftIssue draft)
{
    if (position < 0 || position >= m_drafts.size())
        return;
    m_drafts[position] = std::move(draft);
    Q_EMIT changed();
}

void DraftIssuesModel::addDraft()
{
    DraftIssue draft;
    draft.repo = firstRepo();
    m_drafts.append(draft);
    Q_EMIT changed();
}

void DraftIssuesModel::setNewParent(std::optional<DraftIssue> parent)
{
    m_newParent = std::move(parent);
    Q_EMIT changed();
}

void DraftIssuesModel::setStatus(QString status)
{
    m_status = std::move(status);
    Q_EMIT changed();
}

// Drafts keep their repository even when the new list lacks it; repoChoices() still offers it to
// them.
void DraftIssuesModel::setRepos(QStringList repos)
{
    if (repos == m_repos)
        return;
    m_repos = std::move(repos);
    Q_EMIT changed();
}

// The new parent is kept while the existing one is in use, so switching back finds it with its
// edits.
void DraftIssuesModel::setUseExistingParent(bool use)
{
    m_useExistingParent = use;
    Q_EMIT changed();
}

// Empty when the index gives no address for the document, so callers can append the result without
// a test.
QString DraftIssuesModel::note() const
{
    const std::optional<QUrl> url = m_index.documentURL(m_document, m_web);
    return url ? draftissues::sourceNote(m_document.title, *url) : QString();
}

// Drafts already in the list are dropped, those added by hand included. A new parent set earlier
// stays when the reply proposes none.
void DraftIssuesModel::applyReply(const DraftReply &reply)
{
    const QString tail = note();
    QList<DraftIssue> drafts;
    for (const DraftReply::Item &item : reply.issues) {
        DraftIssue draft;
        // Claude's choice counts only when it matches an offered repository exactly. With acme/api
        // and acme/web offered, "acme/web" is kept, while "web" falls back to acme/api, the first.
        draft.repo = item.repo && m_repos.contains(*item.repo) ? *item.repo : firstRepo();
        draft.title = item.title;
        draft.body = item.body + tail;
        draft.labels = item.labels ? item.labels->join(QStringLiteral(", ")) : QString();
        drafts.append(draft);
    }
    m_drafts = drafts;
    // Only the title and body are taken, which is all the prompt asks of a parent.
    if (reply.parent) {
        DraftIssue parent;
        parent.repo = firstRepo();
        parent.title = reply.parent->title;
        parent.body = reply.parent->body + tail;
        m_newParent = parent;
    }
    // A document about no issue still gets a parent for its drafts, made from its own title and
    // summary. Where the document has a subject, that issue can serve instead and nothing is made
    // up.
    if (m_document.subjectReferences().isEmpty() && !m_newParent) {
        DraftIssue parent;
        parent.repo = firstRepo();
        parent.title = m_document.title;
        parent.body = m_document.summary.value_or(QString()) + tail;
        m_newParent = parent;
    }
    Q_EMIT changed();
}

// `runner` is held by reference and has to outlive the asking; the token is copied.
QCoro::Task<> DraftIssuesModel::askClaude(claude::ClaudeRunner &runner, CancellationToken token)
{
    return askClaude([&runner, token](claude::RunRequest request) { return runner.run(std::move(request), token); });
}

// The drafter is taken by value, so it lives in the coroutine's frame while the reply is awaited.
QCoro::Task<> DraftIssuesModel::askClaude(Drafter drafter)
{
    QPointer<DraftIssuesModel> self(this);
    m_working = true;
    Q_EMIT changed();
    claude::RunRequest request;
    request.prompt = draftissues::buildDraftPrompt(m_document, m_repos);
    QString reply;
    bool failed = false;
    std::optional<QString> failure;
    // Only locals are written in the try and its handler, since the model may be gone by then; the
    // members wait for the check of `self` below.
    try {
        reply = co_await drafter(std::move(request));
    } catch (...) {
        // Any failure ends the asking, never leaves the sheet asking; a cancellation says nothing.
        failed = true;
        failure = async::failureSentence(std::current_exception(), lcHarness());
    }
    if (!self)
        co_return;
    // A failure without a sentence is a cancellation, and the status keeps what it said before.
    if (failed) {
        if (failure)
            m_status = *failure;
    } else if (const std::optional<DraftReply> decoded = draftissues::decodeDraftReply(reply)) {
        // Cleared before applyReply(), whose changed() is the only signal on this path; listeners
        // would otherwise still read the model as working.
        m_working = false;
        applyReply(*decoded);
        co_return;
    } else {
        m_status = draftissues::undecodableSentence;
    }
    m_working = false;
    Q_EMIT changed();
}

// The repository is always set in what is returned, if only to an empty string, so
// confirmationMessage() can dereference it.
std::optional<HarnessReference> DraftIssuesModel::existingParent() const
{
    const QList<HarnessReference> subjects = m_document.subjectReferences();
    if (!m_useExistingParent || subjects.isEmpty())
        return std::nullopt;
    HarnessReference subject = subjects.first();
    subject.repo = subject.repo ? *subject.repo : m_index.primaryRepository().value_or(QString());
    return subject;
}

// Tests the existing parent before the new one, as createDraftedIssues() does, so the sentence
// names the parent that will be used. Of four drafts with one left out and another already made,
// it counts 2.
QString DraftIssuesModel::confirmationMessage(bool toBoard) const
{
    const qsizetype toMake
        = std::count_if(m_drafts.cbegin(), m_drafts.cend(), [](const DraftIssue &d) { return d.include && !d.made; });
    QString text = QString::number(toMake) + QStringLiteral(" issues are made");
    if (const std::optional<HarnessReference> subject = existingParent())
        text += QStringLiteral(" as sub-issues of ") + *subject->repo + u'#' + QString::number(subject->number);
    else if (m_newParent)
        text += QStringLiteral(", under a new parent issue");
    if (toBoard)
        text += QStringLiteral(", and added to the board for triage");
    return text + u'.';
}

// Settles the parent first, then makes the drafts one after another. A parent that can't be looked
// up leaves the drafts without one, and a draft that fails keeps its reason while the loop goes
// on; a new parent that can't be made ends the run.
QCoro::Task<> DraftIssuesModel::createDraftedIssues(std::optional<GitHubAPI> api, RecordLookup records, BoardAdd boardAdd)
{
    if (!api)
        co_return;
    QPointer<DraftIssuesModel> self(this);
    m_creating = true;
    Q_EMIT changed();
    // What went wrong beside the drafts themselves: said in the closing sentence.
    QStringList notes;

    std::optional<QString> parentId;
    const std::optional<HarnessReference> subject = existingParent();
    if (subject) {
        const QString repo = subject->repo.value_or(QString());
        // The local record is tried first and spares a request. `records` is tested because
        // calling an empty std::function throws.
        parentId = records ? records(repo, subject->number) : std::nullopt;
        if (!parentId) {
            const QString key = harnessrefs::referenceKey(repo, subject->number);
            try {
                const std::optional<ResolvedReference> item
                    = co_await harnessrefs::fetchIssueOrPullRequest(*api, repo, subject->number);
                if (!self)
                    co_return;
                if (!item)
                    notes.append(QStringLiteral("Couldn't find %1, so they aren't under it.").arg(key));
                else if (item->isPullRequest)
                    notes.append(QStringLiteral("%1 is a pull request, so they aren't under it.").arg(key));
                else
                    parentId = item->id;
            } catch (const AppError &error) {
                if (!self)
                    co_return;
                notes.append(QStringLiteral("Couldn't look up %1 (%2), so they aren't under it.").arg(key, error.message()));
            }
        }
    } else if (m_newParent) {
        if (m_madeParentId) {
            // A second run puts the rest under the parent the first one made.
            parentId = m_madeParentId;
        } else {
            // A copy, because setNewParent() may replace or clear the parent while the request is
            // out; hence also the second test of m_newParent after it.
            const DraftIssue parent = *m_newParent;
            try {
                const github::CreatedIssue created = co_await github::createIssue(
                    *api, parent.repo, parent.title, parent.body, namesAtCommas(parent.labels));
                if (!self)
                    co_return;
                parentId = created.id;
                // Kept at once, so a later run reuses this parent even if every draft after it
                // fails.
                m_madeParentId = created.id;
                if (m_newParent) {
                    m_newParent->made = created.url;
                    m_newParent->failed.reset();
                }
            } catch (const AppError &error) {
                if (!self)
                    co_return;
                // No draft has been posted yet and m_madeParentId is still empty, so the next run
                // starts again with the parent.
                m_status = QStringLiteral("Couldn't make the parent: ") + error.message();
                m_creating = false;
                Q_EMIT changed();
                co_return;
            }
        }
    }

    int boardFailures = 0;
    // Fixed at the start: drafts appended during the run wait for the next one.
    const qsizetype count = m_drafts.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (i >= m_drafts.size())
            break;
        const DraftIssue draft = m_drafts[i];
        if (!draft.include || draft.made)
            continue;
        std::optional<github::CreatedIssue> created;
        std::optional<QString> failure;
        try {
            created = co_await github::createIssue(*api, draft.repo, draft.title, draft.body,
                                                   namesAtCommas(draft.labels));
        } catch (const AppError &error) {
            failure = error.message();
        }
        if (!self)
            co_return;
        if (failure) {
            // Without `made` the draft stays eligible, and the next run tries it again.
            m_drafts[i].failed = failure;
            Q_EMIT changed();
            continue;
        }
        // The issue exists from here on: it counts as made whatever follows, so that the next
        // Create does not make it twice. A link to the parent that fails is said on its row.
        std::optional<QString> linkFailure;
        if (parentId) {
            try {
                co_await github::addSubIssue(*api, *parentId, created->id);
            } catch (const AppError &error) {
                linkFailure = error.message();
            }
            if (!self)
                co_return;
        }
        m_drafts[i].made = created->url;
        // The failure of an earlier run stays beside the mark: the row says what happened before.
        if (linkFailure)
            m_drafts[i].failed = QStringLiteral("Not under the parent: ") + *linkFailure;
        Q_EMIT changed();
        std::optional<QString> boardFailure;
        if (boardAdd) {
            try {
                auto adding = boardAdd(*api, created->id);
                co_await std::move(adding);
            } catch (const AppError &error) {
                boardFailure = error.message();
                ++boardFailures;
            }
            if (!self)
                co_return;
        }
        m_drafts[i].made = created->url;
        m_drafts[i].boardFailed = boardFailure;
        Q_EMIT changed();
    }
    if (boardFailures > 0)
        notes.append(boardFailures == 1 ? QStringLiteral("One didn't go on the board.")
                                        : QStringLiteral("%1 didn't go on the board.").arg(boardFailures));
    // Counts the marks of earlier runs too: two made at first and one more on a second run reads
    // "Made 3".
    const qsizetype made = std::count_if(m_drafts.cbegin(), m_drafts.cend(), [](const DraftIssue &d) { return d.made.has_value(); });
    m_status = QStringLiteral("Made %1. They show in the issue history at the next refresh.").arg(made);
    if (!notes.isEmpty())
        m_status += u' ' + notes.join(u' ');
    m_creating = false;
    Q_EMIT changed();
}
