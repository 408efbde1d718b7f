/*
 * Turns fetched records into the short texts, symbols and colours that the detail widgets show.
 * The functions keep no state: what they return depends on their arguments, and repositoryUrl()
 * also reads the preferences for the web host. Where there is nothing to say, the optional results
 * are empty, so a caller can leave the row or link out.
 */
#include "details/DetailTexts.h"

#include "github/GitHubHosts.h"

namespace detailtexts {

QString shortReference(const QString &repo, qint64 number)
{
    return repo + u'#' + QString::number(number);
}

QString stateWord(const QString &state)
{
    if (state.isEmpty())
        return state;
    return state.left(1).toUpper() + state.mid(1).toLower();
}

ThemeColor linkedStateColor(const QString &state)
{
    if (state == u"MERGED")
        return ThemeColor::Purple;
    if (state == u"CLOSED")
        return ThemeColor::Red;
    // "OPEN" ends here, and so does any word not matched above, the empty one included. The
    // comparison is exact, so "merged" in small letters is green too.
    return ThemeColor::Green;
}

QString linkedItemLine(const LinkedItem &item)
{
    return shortReference(item.repo, item.number) + QStringLiteral(" \u00b7 ") + stateWord(item.state);
}

ChecksLook checksLook(ItemDetail::CheckState state)
{
    using State = ItemDetail::CheckState;
    switch (state) {
    case State::Success:
        return {QStringLiteral("Passing"), QStringLiteral("checkmark.circle.fill"), ThemeColor::Green};
    case State::Failure:
    case State::Error:
        return {QStringLiteral("Failing"), QStringLiteral("xmark.circle.fill"), ThemeColor::Red};
    case State::Pending:
    case State::Expected:
        // These leave the switch for the return below, which also covers a value outside the
        // enumerators.
        break;
    }
    return {QStringLiteral("Running"), QStringLiteral("clock.fill"), ThemeColor::Orange};
}

PillLook issuePill(const Issue &issue)
{
    if (issue.assignees.isEmpty())
        return {QStringLiteral("Unassigned"), ThemeColor::Gray};
    return {QStringLiteral("Open"), ThemeColor::Green};
}

PillLook pullRequestPill(const PullRequest &pull)
{
    return {pull.statusLabel(), pull.statusColorRole()};
}

bool isBlank(const QString &body)
{
    return body.trimmed().isEmpty();
}

std::optional<QString> earlierCommentsText(const ItemDetail &detail)
{
    // With 12 comments in all and 10 held, 2 are earlier. A total below the number held gives a
    // negative result, which counts as none.
    const qint64 earlier = detail.commentCount - qint64(detail.recentComments.size());
    if (earlier <= 0)
        return std::nullopt;
    return QString::number(earlier) + QStringLiteral(" earlier comments on GitHub");
}

QString commentAuthor(const Comment &comment)
{
    return comment.author ? comment.author->login : QStringLiteral("ghost");
}

std::optional<QString> branchText(const ItemDetail &detail)
{
    if (!detail.headRef || !detail.baseRef)
        return std::nullopt;
    return *detail.headRef + QStringLiteral(" \u2192 ") + *detail.baseRef;
}

std::optional<QUrl> repositoryUrl(const Preferences &preferences, const QString &fullName)
{
    if (fullName.trimmed().isEmpty())
        return std::nullopt;
    const QUrl url = github::webUrl(preferences, fullName);
    // QUrl also calls a relative address valid, so the host is checked separately.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString repositoryShortName(const QString &fullName)
{
    // Empty parts are skipped, so "owner/repo/" still gives "repo". A name of slashes alone has no
    // parts and comes back unchanged.
    const QStringList parts = fullName.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? fullName : parts.last();
}

} // namespace detailtexts
