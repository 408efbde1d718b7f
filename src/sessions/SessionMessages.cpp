/*
 * Turns text printed by a session into typed values, dropping what does not fit.
 * `readTerminalMessage` picks the kind by prefix and hands an address to `pullRequestUrl`, which
 * checks its parts against the configured web host before accepting it.
 */
#include "sessions/SessionMessages.h"

#include <QRegularExpression>

namespace sessions {

namespace {

// Fills in the scheme's default port, so an address with ":443" and one without a port compare
// equal under https.
int effectivePort(const QUrl &url)
{
    if (url.port() != -1)
        return url.port();
    if (url.scheme() == u"https")
        return 443;
    if (url.scheme() == u"http")
        return 80;
    return -1;
}

} // namespace

std::optional<QUrl> pullRequestUrl(const QString &text, const QUrl &webUrl)
{
    // Strict parsing: a text with spaces, control characters or anything Qt would have to repair
    // is not an address GitHub printed.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !webUrl.isValid())
        return std::nullopt;
    const QString scheme = url.scheme();
    if (scheme != webUrl.scheme().toLower() || (scheme != u"https" && scheme != u"http"))
        return std::nullopt;
    if (url.host().isEmpty() || url.host().compare(webUrl.host(), Qt::CaseInsensitive) != 0
        || effectivePort(url) != effectivePort(webUrl))
        return std::nullopt;
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;

    // The encoded form keeps an escaped slash as "%2F", which the pattern below refuses, so it
    // cannot pass for a path separator.
    QString base = webUrl.path(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    const QString path = url.path(QUrl::FullyEncoded);
    // The added slash makes the base end at a whole segment: with base "/git", "/git/a/b/pull/1"
    // passes and "/github/a/b/pull/1" does not.
    if (!path.startsWith(base + u'/'))
        return std::nullopt;
    // GitHub's own character sets: owners of letters, digits and hyphens; repositories also with
    // dots and underscores; numbers without a leading zero.
    static const QRegularExpression shape(
        QStringLiteral("^/[A-Za-z0-9](?:[A-Za-z0-9-]{0,38})/[A-Za-z0-9._-]{1,100}/pull/[1-9][0-9]{0,9}$"));
    const QString rest = path.mid(base.size());
    if (!shape.match(rest).hasMatch())
        return std::nullopt;
    // For "/acme/tool/pull/12" section 0 is the empty text before the first slash, so section 2 is
    // "tool". The pattern allows dots, but "." and ".." alone are path steps, not names.
    const QString name = rest.section(u'/', 2, 2);
    if (name == u"." || name == u"..")
        return std::nullopt;
    return url;
}

// `isStateWord` is called without a null check, so it must point to a function. A refused word or
// address ends in none, like an unknown prefix.
std::optional<TerminalMessage> readTerminalMessage(const QString &payload, const QUrl &webUrl,
                                                   bool (*isStateWord)(const QString &))
{
    if (payload == u"changed")
        return ChangedMessage{};
    if (payload.startsWith(QStringLiteral("state:"))) {
        const QString word = payload.mid(6);
        if (isStateWord(word))
            return StateMessage{word};
    }
    if (payload.startsWith(QStringLiteral("pr:"))) {
        if (auto url = pullRequestUrl(payload.mid(3), webUrl))
            return PullRequestMessage{*url};
    }
    return std::nullopt;
}

QString leadingCharacters(const QString &text, qsizetype count)
{
    if (text.size() <= count)
        return text;
    // `count` is in UTF-16 units. Cutting "ab" plus an emoji (4 units) at 3 would leave half a
    // pair, so the end moves back and "ab" is returned.
    qsizetype end = count;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

} // namespace sessions
