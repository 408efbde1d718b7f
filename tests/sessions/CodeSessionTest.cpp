// The session records and their stored forms: a session object of "Sessions.json" (older keys,
// fall-backs, the keys written), the state words and the words the views show, and the record
// committed to the harness as "session.json".
#include "sessions/CodeSession.h"
#include "sessions/SessionRecord.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QByteArray issueJson = R"({"org":"acme","id":"I_1","number":42,"title":"Fix login","repo":"acme/api","url":"https://github.com/acme/api/issues/42"})";
const QByteArray sessionHead = R"({"id":"6F1C2F4E-0B1A-4C1D-9E6B-2D7A8C3B4E5F","issue":)" + issueJson;

CodeSession read(const QByteArray &tail)
{
    return json::decode<CodeSession>(sessionHead + tail);
}

QStringList keysOf(const QByteArray &object)
{
    // In the order written.
    QStringList keys;
    const json::Document document = json::parse(object);
    for (const auto &member : document.root().members())
        keys.append(QString::fromUtf8(member.key.data(), qsizetype(member.key.size())));
    return keys;
}

CodeSession fullSession()
{
    CodeSession s = read(R"(,"repo":"acme/harness","branch":"42-fix-login","createdAt":700000000.25})");
    s.pullRequests = {QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))};
    s.connect = QStringLiteral("ssh box");
    s.remoteWorkspace = QStringLiteral("/srv/work");
    s.harnessRepo = QStringLiteral("acme/harness");
    s.harnessPath = QStringLiteral("~/code/acme-harness");
    s.harnessFolder = QStringLiteral("sessions/api-42");
    s.parentID = QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    s.role = QStringLiteral("Plan");
    s.prompt = QStringLiteral("Go");
    s.instructions = QStringLiteral("Be brief");
    s.isReviewer = true;
    s.lastActiveAt = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    s.reviewOf = IssueReference{QStringLiteral("acme"), QStringLiteral("PR_9"), 9, QStringLiteral("Tidy"),
                                QStringLiteral("acme/api"), QUrl(QStringLiteral("https://github.com/acme/api/pull/9"))};
    s.planning = PlanningInfo{QStringLiteral("Login"), QStringLiteral("plans/x.md"),
                              {{QUuid::fromString(QStringLiteral("66666666-7777-8888-9999-AAAAAAAAAAAA")),
                                QStringLiteral("a.md"), true, QDateTime::fromSecsSinceEpoch(1'700'000'050, Qt::UTC)}},
                              QStringLiteral("login")};
    s.reviewResult = SessionTranscript::ReviewResult{QStringLiteral("Fine"), QStringLiteral("approve"), {}};
    ReviewDraft draft;
    draft.decisions.insert(QStringLiteral("a.cpp:3:Tidy"), ReviewDraft::Decision::edited(QStringLiteral("keep")));
    draft.comments.append({QUuid::fromString(QStringLiteral("11111111-2222-3333-4444-666666666666")), QStringLiteral("a.cpp"), 3,
                           false, QStringLiteral("Why?")});
    draft.posted = QUrl(QStringLiteral("https://github.com/acme/api/pull/9#pullrequestreview-1"));
    draft.postedAt = QDateTime::fromSecsSinceEpoch(1'700'000'100, Qt::UTC);
    draft.postedEvent = QStringLiteral("APPROVE");
    s.reviewDraft = draft;
    s.archivedAt = QDateTime::fromSecsSinceEpoch(1'700'000'200, Qt::UTC);
    return s;
}

TEST(CodeSession, OlderListsKeepTheirOnePullRequestAndWriteItBackAsAList)
{
    const CodeSession older = read(R"(,"branch":"b","createdAt":1,"pullRequest":"https://github.com/acme/api/pull/3"})");
    EXPECT_EQ(older.pullRequests, QList<QUrl>{QUrl(QStringLiteral("https://github.com/acme/api/pull/3"))});
    const QByteArray written = json::encode(older);
    EXPECT_TRUE(written.contains(R"("pullRequests":["https://github.com/acme/api/pull/3"])")) << written.constData();
    EXPECT_FALSE(written.contains("\"pullRequest\"")) << written.constData();

    // null under the new key falls back to the older one; the new key wins when both are there.
    EXPECT_EQ(read(R"(,"branch":"b","createdAt":1,"pullRequests":null,"pullRequest":"https://x.test/p/1"})").pullRequests.size(), 1);
    EXPECT_EQ(read(R"(,"branch":"b","createdAt":1,"pullRequests":[],"pullRequest":"https://x.test/p/1"})").pullRequests.size(), 0);
    EXPECT_TRUE(read(R"(,"branch":"b","createdAt":1})").pullRequests.isEmpty());
    EXPECT_THROW(read(R"(,"branch":"b","createdAt":1,"pullRequest":5})"), json::DecodeError);
    EXPECT_THROW(read(R"(,"branch":"b","createdAt":1,"pullRequests":"https://x.test/p/1"})"), json::DecodeError);
}

TEST(CodeSession, MissingKeysTakeTheirFallBacks)
{
    const CodeSession s = read(R"(,"branch":"b","createdAt":1,"isReviewer":null,"role":null})");
    EXPECT_EQ(s.repo, QStringLiteral("acme/api"));   // the issue's
    EXPECT_FALSE(s.isReviewer);
    EXPECT_FALSE(s.role);
    EXPECT_FALSE(s.archivedAt);
    EXPECT_EQ(s.createdAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1), Qt::UTC));
    EXPECT_EQ(read(R"(,"repo":"acme/other","branch":"b","createdAt":1})").repo, QStringLiteral("acme/other"));
}

TEST(CodeSession, ObjectsWithoutWhatMakesASessionDoNotRead)
{
    const QByteArray cases[] = {
        sessionHead + R"(,"createdAt":1})",                         // no branch
        sessionHead + R"(,"branch":"b"})",                          // no createdAt
        sessionHead + R"(,"branch":"b","createdAt":"2024-01-01T00:00:00Z"})",   // a date in another form
        R"({"id":"not-a-uuid","issue":)" + issueJson + R"(,"branch":"b","createdAt":1})",
        R"({"issue":)" + issueJson + R"(,"branch":"b","createdAt":1})",
        sessionHead + R"(,"branch":"b","createdAt":1,"parentID":"nope"})",
        sessionHead + R"(,"branch":"b","createdAt":1,"isReviewer":"yes"})",
        sessionHead + R"(,"branch":"b","createdAt":1,"reviewOf":{"org":"acme"}})",
    };
    for (const QByteArray &bytes : cases)
        EXPECT_THROW(json::decode<CodeSession>(bytes), json::DecodeError) << bytes.constData();
}

TEST(CodeSession, APlainSessionWritesOnlyTheKeysAlwaysWritten)
{
    const CodeSession s = read(R"(,"branch":"b","createdAt":1})");
    EXPECT_EQ(keysOf(json::encode(s)), (QStringList{u"id"_qs, u"issue"_qs, u"repo"_qs, u"branch"_qs, u"createdAt"_qs,
                                                     u"pullRequests"_qs, u"isReviewer"_qs}));
    EXPECT_TRUE(json::encode(s).contains(R"("id":"6F1C2F4E-0B1A-4C1D-9E6B-2D7A8C3B4E5F")"));
    EXPECT_FALSE(json::encode(s).contains("null"));
}

TEST(CodeSession, EveryFieldIsWrittenInOrderAndReadsBackEqual)
{
    const CodeSession s = fullSession();
    const QByteArray written = json::encode(s);
    EXPECT_EQ(keysOf(written),
              (QStringList{u"id"_qs, u"issue"_qs, u"repo"_qs, u"branch"_qs, u"createdAt"_qs, u"pullRequests"_qs,
                           u"connect"_qs, u"remoteWorkspace"_qs, u"harnessRepo"_qs, u"harnessPath"_qs,
                           u"harnessFolder"_qs, u"parentID"_qs, u"role"_qs, u"prompt"_qs, u"instructions"_qs,
                           u"isReviewer"_qs, u"lastActiveAt"_qs, u"reviewOf"_qs, u"planning"_qs, u"reviewResult"_qs,
                           u"reviewDraft"_qs, u"archivedAt"_qs}));
    EXPECT_TRUE(written.contains(R"("createdAt":700000000.25)")) << written.constData();
    const CodeSession back = json::decode<CodeSession>(written);
    EXPECT_EQ(back, s);
    EXPECT_EQ(qHash(back), qHash(s));
    EXPECT_TRUE(written.contains(R"("comments":[{"id":"11111111-2222-3333-4444-666666666666","path":"a.cpp","line":3,"isOld":false,"body":"Why?"}])"))
        << written.constData();

    CodeSession later = s;
    later.lastActiveAt = s.lastActiveAt->addSecs(1);
    EXPECT_NE(later, s);
    EXPECT_NE(qHash(later), qHash(s));
}

TEST(CodeSession, TitleAndClosingReference)
{
    CodeSession s = read(R"(,"repo":"octo/shop","branch":"b","createdAt":1})");
    s.issue.title = QStringLiteral("Checkout");
    EXPECT_EQ(s.title(), QStringLiteral("Checkout"));
    s.role = QStringLiteral("Plan");
    EXPECT_EQ(s.title(), QStringLiteral("Plan: Checkout"));
    s.role = QString();
    EXPECT_EQ(s.title(), QStringLiteral(": Checkout"));

    s.issue.number = 12;
    s.issue.repo = QStringLiteral("octo/shop");
    EXPECT_EQ(s.closingReference(), QStringLiteral("#12"));
    s.issue.repo = QStringLiteral("octo/planning");
    EXPECT_EQ(s.closingReference(), QStringLiteral("octo/planning#12"));
    s.issue.repo = QStringLiteral("Octo/Shop");
    EXPECT_EQ(s.closingReference(), QStringLiteral("Octo/Shop#12"));

    EXPECT_FALSE(s.isHelper());
    EXPECT_FALSE(s.isReview());
    EXPECT_TRUE(fullSession().isHelper());
    EXPECT_TRUE(fullSession().isReview());
    EXPECT_EQ(fullSession().folderName(), QStringLiteral("6F1C2F4E-0B1A-4C1D-9E6B-2D7A8C3B4E5F"));
}

TEST(SessionState, WordsMatchExactly)
{
    const std::pair<const char16_t *, SessionState> words[] = {
        {u"starting", SessionState::starting}, {u"working", SessionState::working}, {u"needs-you", SessionState::needsYou},
        {u"idle", SessionState::idle},         {u"exited", SessionState::exited},   {u"stopped", SessionState::stopped},
    };
    for (const auto &[word, state] : words) {
        EXPECT_EQ(sessionStateFromWord(QStringView(word)), state);
        EXPECT_EQ(sessionStateWord(state), QStringView(word));
    }
    for (const char16_t *other : {u"needsYou", u"Needs-you", u"NEEDS-YOU", u"needs-you ", u" idle", u""})
        EXPECT_FALSE(sessionStateFromWord(QStringView(other))) << QString::fromUtf16(other).toStdString();
}

TEST(SessionState, WordsTheViewsShow)
{
    const std::tuple<std::optional<SessionState>, const char *, SessionStateTone> shown[] = {
        {SessionState::starting, "Starting", SessionStateTone::working},
        {SessionState::working, "Working", SessionStateTone::working},
        {SessionState::needsYou, "Needs you", SessionStateTone::attention},
        {SessionState::idle, "Your turn", SessionStateTone::done},
        {SessionState::exited, "Claude exited", SessionStateTone::faded},
        {SessionState::stopped, "Stopped", SessionStateTone::faded},
        {std::nullopt, "Stopped", SessionStateTone::faded},
    };
    for (const auto &[state, label, tone] : shown) {
        EXPECT_EQ(sessionStateLabel(state), QString::fromUtf8(label));
        EXPECT_EQ(sessionStateTone(state), tone) << label;
    }
}

SessionRecord sampleRecord()
{
    return SessionRecord{QStringLiteral("acme/api#42"),
                         QStringLiteral("Fix login"),
                         QUrl(QStringLiteral("https://github.com/acme/api/issues/42")),
                         {QStringLiteral("acme/api")},
                         QStringLiteral("42-fix-login"),
                         std::nullopt,
                         QDateTime(QDate(2025, 3, 4), QTime(9, 15), Qt::UTC),
                         QStringLiteral("devbox"),
                         {QUrl(QStringLiteral("https://github.com/acme/api/pull/7"))},
                         std::nullopt};
}

TEST(SessionRecord, TextIsSortedIndentedUnescapedAndEndsWithOneLineFeed)
{
    const QByteArray text = sampleRecord().jsonText();
    EXPECT_TRUE(text.endsWith("}\n")) << text.constData();
    EXPECT_FALSE(text.endsWith("\n\n"));
    EXPECT_TRUE(text.contains("\n    \"box\": \"devbox\"")) << text.constData();
    EXPECT_TRUE(text.contains("\"startedAt\": \"2025-03-04T09:15:00Z\"")) << text.constData();
    EXPECT_TRUE(text.contains("https://github.com/acme/api/issues/42"));
    EXPECT_FALSE(text.contains("\\/"));
    EXPECT_FALSE(text.contains("startedBy"));
    EXPECT_FALSE(text.contains("finishedAt"));
    QStringList order;
    for (const char *key : {"box", "branch", "issue", "pullRequests", "repos", "startedAt", "title", "url"})
        order.append(QString::number(text.indexOf(QByteArray("\"") + key + "\":")).rightJustified(6, u'0'));
    QStringList sorted = order;
    sorted.sort();
    EXPECT_EQ(order, sorted) << text.constData();
    EXPECT_EQ(SessionRecord::fromJsonText(text), sampleRecord());

    SessionRecord finished = sampleRecord();
    finished.startedBy = QStringLiteral("ann");
    finished.finishedAt = QDateTime(QDate(2025, 3, 5), QTime(10, 0), Qt::UTC);
    const QByteArray finishedText = finished.jsonText();
    EXPECT_LT(finishedText.indexOf("\"finishedAt\""), finishedText.indexOf("\"issue\""));
    EXPECT_EQ(SessionRecord::fromJsonText(finishedText), finished);
}

TEST(SessionRecord, ReadsOnlyWholeRecordsWithDatesAsWritten)
{
    QByteArray text = sampleRecord().jsonText();
    EXPECT_FALSE(SessionRecord::fromJsonText(QByteArray(text).replace("2025-03-04T09:15:00Z", "2025-03-04T09:15:00.500Z")));
    EXPECT_FALSE(SessionRecord::fromJsonText(QByteArray(text).replace("\"box\"", "\"boxes\"")));
    EXPECT_FALSE(SessionRecord::fromJsonText("not json"));
}

TEST(SessionRecord, FolderIsNamedByTheRepositoryAndNumber)
{
    IssueReference issue;
    issue.number = 42;
    for (const char *repo : {"acme/api", "api", "acme/api/", "/api"}) {
        issue.repo = QString::fromUtf8(repo);
        EXPECT_EQ(SessionRecord::folderPath(issue), QStringLiteral("sessions/api-42")) << repo;
    }
    issue.repo = QStringLiteral("//");
    EXPECT_EQ(SessionRecord::folderPath(issue), QStringLiteral("sessions///-42"));
}

} // namespace
