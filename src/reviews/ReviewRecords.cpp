#include "reviews/ReviewRecords.h"

#include "platform/Theme.h"
#include "sessions/CodeSession.h"
#include "sessions/SessionStore.h"

namespace reviews {

QColor color(Tint tint)
{
    switch (tint) {
    case Tint::red: return QColor::fromRgb(208, 59, 59);
    case Tint::orange: return theme::color(ThemeColor::Orange);
    case Tint::yellow: return theme::color(ThemeColor::Yellow);
    case Tint::green: return theme::color(ThemeColor::Approved);
    case Tint::blue: return theme::color(ThemeColor::Working);
    case Tint::purple: return theme::color(ThemeColor::Purple);
    case Tint::secondary: return theme::color(ThemeColor::TextSecondary);
    }
    Q_UNREACHABLE();
}

namespace {

// The last non-empty "/"-piece of `repo`; none when there is none.
std::optional<QString> repositoryName(const QString &repo)
{
    const QStringList pieces = repo.split(u'/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.last();
}

const QString formatLine = QStringLiteral(
    R"({"summary": "<a few sentences for the PR's author>", "verdict": "approve" | "comment" | "request_changes", )"
    R"("findings": [{"path": "<path in the repo>", "line": <line in the new file>, "severity": "blocker" | "major" | )"
    R"("minor" | "nit", "comment": "<what's wrong and what to do>", "suggestion": "<optional: the replacement for )"
    R"(that one line>"}]})");

} // namespace

QString reviewFolderName(const PullRequestReference &reference)
{
    return QStringLiteral("review-") + repositoryName(reference.repo).value_or(QString()) + u'-'
           + QString::number(reference.number);
}

QString reviewerPrompt(const PullRequestReference &reference, const QString &folder)
{
    const QString &repo = reference.repo;
    const QString number = QString::number(reference.number);
    // A repository text with no name in it stands as a whole, slashes and all.
    const QString name = repositoryName(repo).value_or(repo);
    return QStringLiteral("Review pull request ") + repo + u'#' + number + QStringLiteral(", \"") + reference.title
           + QStringLiteral("\" (") + reference.url.toString() + QStringLiteral("). This is a review: don't edit any files.")
           + QStringLiteral("\n\n") + QStringLiteral("Read it with `gh pr view ") + number + QStringLiteral(" --repo ") + repo
           + QStringLiteral(" --comments` and `gh pr diff ") + number + QStringLiteral(" --repo ") + repo
           + QStringLiteral("`. For more than the diff, the repo's shared clone is `projects/") + name
           + QStringLiteral("` (if it isn't there, `gh repo clone ") + repo + QStringLiteral(" projects/") + name
           + QStringLiteral("`); check the PR out to read around it or run its tests with `git -C projects/") + name
           + QStringLiteral(" fetch origin pull/") + number + QStringLiteral("/head && git -C projects/") + name
           + QStringLiteral(" worktree add --detach \"$PWD/.worktrees/") + folder + u'/' + name
           + QStringLiteral("\" FETCH_HEAD`. Read the repo's CLAUDE.md, and the harness's STANDARDS.md, for how the team works.")
           + QStringLiteral("\n\n")
           + QStringLiteral("Look for bugs, missed cases, security problems, and code that doesn't fit the repo or the issue "
                            "it's for. Comment only on lines the diff changes or shows. Say what's good in the summary, not "
                            "as findings.")
           + QStringLiteral("\n\n") + QStringLiteral("End your reply with one fenced ```json block, findings most important first:")
           + u'\n' + formatLine + QStringLiteral("\n\n") + QStringLiteral("If I ask you to look again, end the same way.");
}

QString reviewBrief(const PullRequestReference &reference)
{
    return QStringLiteral("# Review of ") + reference.repo + u'#' + QString::number(reference.number) + QStringLiteral(": ")
           + reference.title + QStringLiteral("\n\n") + reference.url.toString() + u'\n';
}

QHash<QString, QString> promptValues(const PullRequestReference &reference)
{
    const QString shortReference = reference.repo + u'#' + QString::number(reference.number);
    return {{QStringLiteral("issue"), shortReference},
            {QStringLiteral("pr"), shortReference},
            {QStringLiteral("title"), reference.title},
            {QStringLiteral("repo"), reference.repo},
            {QStringLiteral("number"), QString::number(reference.number)},
            {QStringLiteral("url"), reference.url.toString()},
            {QStringLiteral("branch"), reviewFolderName(reference)}};
}

Tint findingTint(const SessionTranscript::Finding &finding)
{
    const QString severity = finding.severity.value_or(QString()).toLower();
    if (severity == u"blocker")
        return Tint::red;
    if (severity == u"major")
        return Tint::orange;
    if (severity == u"minor")
        return Tint::yellow;
    return Tint::secondary;
}

int severityRank(const SessionTranscript::Finding &finding)
{
    const QString severity = finding.severity.value_or(QString()).toLower();
    if (severity == u"blocker")
        return 3;
    if (severity == u"major")
        return 2;
    if (severity == u"nit")
        return 0;
    return 1;
}

QString severityLabel(const SessionTranscript::Finding &finding)
{
    const QString text = finding.severity.value_or(QStringLiteral("note"));
    QString out;
    bool start = true;
    for (const QChar c : text) {
        out += start ? c.toUpper() : c.toLower();
        start = c.isSpace();
    }
    return out;
}

std::optional<Badge> postedState(const ReviewDraft &draft)
{
    if (!draft.posted)
        return std::nullopt;
    const QString event = draft.postedEvent.value_or(QString());
    if (event == u"APPROVE")
        return Badge{QStringLiteral("Approved"), QStringLiteral("checkmark.circle.fill"), Tint::green};
    if (event == u"REQUEST_CHANGES")
        return Badge{QStringLiteral("Changes requested"), QStringLiteral("arrow.uturn.backward.circle.fill"), Tint::orange};
    if (event == u"COMMENT")
        return Badge{QStringLiteral("Commented"), QStringLiteral("text.bubble.fill"), Tint::blue};
    return Badge{QStringLiteral("Posted"), QStringLiteral("checkmark.circle.fill"), Tint::green};
}

Badge verdictBadge(const std::optional<QString> &verdict)
{
    if (verdict == u"approve")
        return {QStringLiteral("Approve"), {}, Tint::green};
    if (verdict == u"request_changes")
        return {QStringLiteral("Request changes"), {}, Tint::red};
    return {QStringLiteral("Comment"), {}, Tint::secondary};
}

ReviewDraft draftOf(const SessionStore &store, const QUuid &id)
{
    return store.reviewDrafts().value(id);
}

std::optional<SessionTranscript::ReviewResult> reviewOf(const SessionStore &store, const CodeSession &session)
{
    const auto transcript = store.transcripts().constFind(session.id);
    if (transcript != store.transcripts().cend())
        if (std::optional<SessionTranscript::ReviewResult> result = transcript->reviewResultFromReply())
            return result;
    return session.reviewResult;
}

std::optional<Badge> badgeStatus(const SessionStore &store, const QString &pullRequestId)
{
    const std::optional<CodeSession> session = store.reviewSession(pullRequestId);
    if (!session)
        return std::nullopt;
    const bool running = store.isTerminalRunning(session->id);
    const SessionState state = store.state(session->id).value_or(SessionState::stopped);
    if (running && (state == SessionState::starting || state == SessionState::working))
        return Badge{QStringLiteral("Reviewing"), QStringLiteral("eye"), Tint::blue};
    const auto stored = store.reviewDrafts().constFind(session->id);
    const bool inStore = stored != store.reviewDrafts().cend();
    if ((inStore && stored->posted) || (session->reviewDraft && session->reviewDraft->posted)) {
        const ReviewDraft &draft = inStore ? *stored : *session->reviewDraft;
        const std::optional<Badge> posted = postedState(draft);
        Badge badge = posted.value_or(Badge{QStringLiteral("Posted"), {}, Tint::green});
        badge.symbol = QStringLiteral("eye");
        return badge;
    }
    if (running && state == SessionState::needsYou)
        return Badge{QStringLiteral("Needs you"), QStringLiteral("eye"), Tint::orange};
    const auto transcript = store.transcripts().constFind(session->id);
    if (transcript != store.transcripts().cend() && transcript->reviewResultFromReply())
        return Badge{QStringLiteral("Review ready"), QStringLiteral("eye"), Tint::green};
    return Badge{QStringLiteral("Review"), QStringLiteral("eye"), Tint::secondary};
}

} // namespace reviews
