/*
 * Checks how text arriving from a session's terminal is read: a message is accepted only if it
 * matches a known form exactly, and otherwise gives an empty result. Pull request links are tested
 * first by themselves and then inside "pr:" messages, both times against a web host that the
 * caller passes in. State words are judged by a predicate, also passed in, and the last case
 * covers cutting text to a length.
 */
#include "sessions/SessionMessages.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace sessions;

namespace {

const QUrl github(QStringLiteral("https://github.com"));

// Stands in for the caller's list of known states. It compares exactly, so wrong case or a
// trailing space is refused unless the reader alters the word before asking.
bool isWord(const QString &word)
{
    return word == u"needs-you" || word == u"idle";
}

} // namespace

TEST(PullRequestUrl, OnlyAPullRequestOnTheWebHost)
{
    EXPECT_EQ(pullRequestUrl(QStringLiteral("https://github.com/octo/shop/pull/12"), github),
              QUrl(QStringLiteral("https://github.com/octo/shop/pull/12")));
    // Host names ignore case, and owner and repository names may hold digits, hyphens, dots and
    // underscores as placed here.
    EXPECT_TRUE(pullRequestUrl(QStringLiteral("https://GitHub.com/octo-2/shop.web_x/pull/1"), github));
    // 443 is the default port of https, so writing it out still names the same host; 8443 in the
    // list below does not.
    EXPECT_TRUE(pullRequestUrl(QStringLiteral("https://github.com:443/octo/shop/pull/9"), github));

    // Most entries change one part of an accepted link. The path must be owner, repository, "pull"
    // and a plain number with nothing after it. Dot segments and encoded slashes are refused
    // rather than resolved, since resolving /octo/../pull/12 would give a different path from the
    // one written.
    const char *hostile[] = {
        "http://github.com/octo/shop/pull/12",                 // not https
        "https://github.com.evil.example/octo/shop/pull/12",   // another host
        "https://evil.example/github.com/octo/shop/pull/12",
        "https://github.com@evil.example/octo/shop/pull/12",   // a user part, another host
        "https://user@github.com/octo/shop/pull/12",           // a user part
        "https://github.com:8443/octo/shop/pull/12",           // another port
        "https://github.com/octo/shop/pull/12?next=https://evil.example",
        "https://github.com/octo/shop/pull/12#x",
        "https://github.com/octo/shop/pull/12/files",
        "https://github.com/octo/shop/issues/12",
        "https://github.com/octo/shop/pull/",
        "https://github.com/octo/shop/pull/012",
        "https://github.com/octo/shop/pull/-1",
        "https://github.com/octo/../pull/12",
        "https://github.com/octo/%2e%2e/pull/12",
        "https://github.com/octo/shop%2Fx/pull/12",
        "https://github.com/octo//shop/pull/12",
        "https://github.com/-octo/shop/pull/12",
        "https://github.com/octo/shop/pull/12 rm -rf",
        "https://github.com/octo/shop/pull/12\n",
        "javascript:alert(1)//github.com/octo/shop/pull/12",
        "file:///github.com/octo/shop/pull/12",
        "//github.com/octo/shop/pull/12",
        "/octo/shop/pull/12",
        "",
    };
    // The failing text is printed, as the loop would otherwise not tell which entry was accepted.
    for (const char *text : hostile)
        EXPECT_FALSE(pullRequestUrl(QString::fromUtf8(text), github)) << text;
}

TEST(PullRequestUrl, FollowsTheConfiguredHost)
{
    // The configured address has a path of its own, which a link must repeat before the owner:
    // /ghe/octo/shop/pull/3 passes, /octo/shop/pull/3 does not.
    const QUrl enterprise(QStringLiteral("https://git.acme.example/ghe"));
    EXPECT_TRUE(pullRequestUrl(QStringLiteral("https://git.acme.example/ghe/octo/shop/pull/3"), enterprise));
    EXPECT_FALSE(pullRequestUrl(QStringLiteral("https://git.acme.example/octo/shop/pull/3"), enterprise));
    EXPECT_FALSE(pullRequestUrl(QStringLiteral("https://github.com/octo/shop/pull/3"), enterprise));
    // A plain http web host (the simulated GitHub on this computer) takes its own scheme only.
    const QUrl simulator(QStringLiteral("http://127.0.0.1:4010"));
    // The port is part of the match as well, so 4011 fails against 4010.
    EXPECT_TRUE(pullRequestUrl(QStringLiteral("http://127.0.0.1:4010/octo/shop/pull/3"), simulator));
    EXPECT_FALSE(pullRequestUrl(QStringLiteral("http://127.0.0.1:4011/octo/shop/pull/3"), simulator));
    EXPECT_FALSE(pullRequestUrl(QStringLiteral("https://127.0.0.1:4010/octo/shop/pull/3"), simulator));
}

TEST(TerminalMessage, ChangedStatesAndPullRequests)
{
    EXPECT_EQ(readTerminalMessage(QStringLiteral("changed"), github, isWord), TerminalMessage(ChangedMessage{}));
    EXPECT_EQ(readTerminalMessage(QStringLiteral("state:needs-you"), github, isWord),
              TerminalMessage(StateMessage{QStringLiteral("needs-you")}));
    // The word after "state:" reaches the predicate without trimming or lowercasing; either would
    // let one of these two through.
    EXPECT_FALSE(readTerminalMessage(QStringLiteral("state:Needs-You"), github, isWord));
    EXPECT_FALSE(readTerminalMessage(QStringLiteral("state:idle "), github, isWord));
    EXPECT_EQ(readTerminalMessage(QStringLiteral("pr:https://github.com/octo/shop/pull/4"), github, isWord),
              TerminalMessage(PullRequestMessage{QUrl(QStringLiteral("https://github.com/octo/shop/pull/4"))}));
    // A link inside a message gets the same scheme and host checks as one read directly, and a
    // refused link makes the whole message empty.
    EXPECT_FALSE(readTerminalMessage(QStringLiteral("pr:http://github.com/octo/shop/pull/4"), github, isWord));
    EXPECT_FALSE(readTerminalMessage(QStringLiteral("pr:https://evil.example/octo/shop/pull/4"), github, isWord));
    EXPECT_FALSE(readTerminalMessage(QStringLiteral("changed "), github, isWord));
    EXPECT_FALSE(readTerminalMessage(QStringLiteral("hello"), github, isWord));
}

TEST(LeadingCharacters, NeverSplitsAPair)
{
    EXPECT_EQ(leadingCharacters(QStringLiteral("abc"), 180), QStringLiteral("abc"));
    // The limit counts UTF-16 units, and a text that is shorter than it comes back whole.
    EXPECT_EQ(leadingCharacters(QString(200, u'x'), 180).size(), 180);
    // Four units: a, b and the two halves of a surrogate pair. A cut at 3 would leave half a
    // character, so the result steps back to 2.
    const QString face = QString::fromUtf8("ab\xF0\x9F\x98\x80");
    EXPECT_EQ(leadingCharacters(face, 3), QStringLiteral("ab"));
}
