// The search's ranking against FTS5's own bm25 with the same weights: the same order over every
// match, also for rows another connection wrote and after rows are rewritten or removed; and rows
// of another organisation never crowd out the asked organisation's.
#include "IssueTextFixture.h"
#include "issuetext/IssueRanking.h"
#include "issuetext/IssueTextIndex.h"
#include "issuetext/MatchExpression.h"
#include "sqlite/Sqlite.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <random>

#include <sqlite3.h>

namespace {

const QString acme = QStringLiteral("acme");
const QString globex = QStringLiteral("globex");

const char *const words[] = {"login", "logout", "timeout", "export", "invoice", "crash", "retry", "the", "cache",
                             "token", "session", "search", "slow", "error", "page", "build", "deploy", "time"};

//! Issues of every length, with words in every column, drawn from a small vocabulary so that
//! queries match many of them with different frequencies.
QList<IssueText> variedIssues(int count, int firstNumber, const QString &org)
{
    std::mt19937 random(quint32(firstNumber) * 7919U);
    auto text = [&](int most) {
        QStringList out;
        const int length = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < length; ++i)
            out.append(QLatin1String(words[std::uniform_int_distribution<std::size_t>(0, std::size(words) - 1)(random)]));
        return out.join(u' ');
    };
    QList<IssueText> issues;
    for (int n = firstNumber; n < firstNumber + count; ++n)
        issues.append(issueText(QStringLiteral("I%1").arg(n), text(6), text(60), text(120), org));
    return issues;
}

class IssueRankingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        run(m_index.write(variedIssues(300, 1, acme)));
        run(m_index.write(variedIssues(200, 1000, globex)));
    }

    //! The organisation's matches as FTS5's bm25 orders them (ties by rowid), from a connection of
    //! its own.
    QStringList bm25Order(const QString &typed, const QString &org)
    {
        SideConnection side(m_index.path());
        const QByteArray expression = issuetext::matchExpression(typed).value().toUtf8();
        const QByteArray sql = "SELECT fts.id FROM fts JOIN docs ON docs.rowid = fts.rowid WHERE fts MATCH '"
                             + QByteArray(expression).replace('\'', "''") + "' AND docs.org = '" + org.toUtf8()
                             + "' ORDER BY bm25(fts, 0.0, 0.0, 10.0, 4.0, 1.0), fts.rowid";
        return side.column(sql.constData());
    }

    QStringList searchOrder(const QString &typed, const QString &org)
    {
        QStringList ids;
        for (const IssueTextHit &hit : run(m_index.search(org, typed, 1000)))
            ids.append(hit.id);
        return ids;
    }

    IssueTextIndex m_index;
};

const QString queries[] = {QStringLiteral("login"), QStringLiteral("the"), QStringLiteral("log"),
                           QStringLiteral("time crash"), QStringLiteral("\"session timeout\""),
                           QStringLiteral("invoice export crash"), QStringLiteral("t"), QStringLiteral("cache \"the token\"")};

TEST_F(IssueRankingTest, OrdersEveryMatchAsFtsBm25Does)
{
    for (const QString &typed : queries) {
        const QStringList expected = bm25Order(typed, acme);
        ASSERT_GT(expected.size(), 0) << qPrintable(typed);
        EXPECT_EQ(searchOrder(typed, acme), expected) << qPrintable(typed);
        EXPECT_EQ(searchOrder(typed, globex), bm25Order(typed, globex)) << qPrintable(typed);
    }
    // The best few are the best few of all.
    const QList<IssueTextHit> top = run(m_index.search(acme, QStringLiteral("login"), 5));
    QStringList topIds;
    for (const IssueTextHit &hit : top)
        topIds.append(hit.id);
    EXPECT_EQ(topIds, bm25Order(QStringLiteral("login"), acme).mid(0, 5));
}

TEST_F(IssueRankingTest, RewrittenRemovedAndElsewhereWrittenRowsRankAsBm25Does)
{
    ASSERT_EQ(searchOrder(QStringLiteral("login"), acme), bm25Order(QStringLiteral("login"), acme));
    // Rewritten rows move to new rowids with new lengths; removed ones go.
    run(m_index.write(variedIssues(50, 1, acme).mid(0, 50)));
    QList<IssueText> rewritten = variedIssues(40, 7, acme);
    for (IssueText &text : rewritten)
        text.comments += QStringLiteral(" login login");
    run(m_index.write(rewritten));
    run(m_index.remove({QStringLiteral("I3"), QStringLiteral("I4"), QStringLiteral("I20")}));
    EXPECT_EQ(searchOrder(QStringLiteral("login"), acme), bm25Order(QStringLiteral("login"), acme));

    // Another connection (another copy of the program, a repair tool) writes beside the index.
    {
        SideConnection side(m_index.path());
        side.exec("INSERT INTO docs(id, org, repo, number, title, updated) VALUES ('I9000', 'acme', 'acme/web', 9000, "
                  "'Login login login', 0)");
        side.exec("INSERT INTO fts(rowid, id, org, title, body, comments) SELECT rowid, id, org, title, '', '' "
                  "FROM docs WHERE id = 'I9000'");
    }
    const QStringList after = searchOrder(QStringLiteral("login"), acme);
    EXPECT_EQ(after, bm25Order(QStringLiteral("login"), acme));
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.first(), QStringLiteral("I9000"));
}

TEST_F(IssueRankingTest, AnotherOrganisationsBetterMatchesNeverTakeTheLimit)
{
    // globex has the best "deploy" matches of all; acme's one match still comes back.
    QList<IssueText> loud;
    for (int n = 5000; n < 5030; ++n)
        loud.append(issueText(QStringLiteral("I%1").arg(n), QStringLiteral("Deploy deploy"), {}, {}, globex));
    run(m_index.write(loud));
    run(m_index.write({issueText(QStringLiteral("I6000"), QStringLiteral("Quiet"), QStringLiteral("zebra deploy"))}));
    const QList<IssueTextHit> hits = run(m_index.search(acme, QStringLiteral("zebra"), 1));
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].id, QStringLiteral("I6000"));
    const QList<IssueTextHit> both = run(m_index.search(acme, QStringLiteral("deploy"), 3));
    for (const IssueTextHit &hit : both)
        EXPECT_LT(hit.id.mid(1).toInt(), 5000) << "only acme's rows";
}

//! Prose with sentences, clauses after colons, lists, runs of whitespace and words outside ASCII:
//! what decides where FTS5's excerpts start and which bytes they copy.
QList<IssueText> proseIssues(int count, int firstNumber, const QString &org)
{
    std::mt19937 random(quint32(firstNumber) * 104729U);
    const char *const punctuation[] = {" ", " ", " ", " ", ". ", ": ", ", ", ".\n\n", " - ", "  ", "\t", "; "};
    const QString extra[] = {QStringLiteral("caf\u00e9"), QStringLiteral("\u65e5\u672c"), QStringLiteral("na\u00efve"),
                             QStringLiteral("x86_64"), QStringLiteral("v2.1"), QStringLiteral("C++")};
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    auto text = [&](int most) {
        QString out = pick(4) == 0 ? QStringLiteral("### ") : QString();
        const int length = std::uniform_int_distribution<int>(0, most)(random);
        for (int i = 0; i < length; ++i) {
            out += pick(8) == 0 ? extra[pick(std::size(extra))] : QLatin1String(words[pick(std::size(words))]);
            out += QLatin1String(punctuation[pick(std::size(punctuation))]);
        }
        return out;
    };
    QList<IssueText> issues;
    for (int n = firstNumber; n < firstNumber + count; ++n)
        issues.append(issueText(QStringLiteral("I%1").arg(n), text(8), text(90), text(200), org));
    return issues;
}

// Every hit, its place and its excerpt, as FTS5 gives them for the whole expression: the walk of
// each phrase alone and the excerpts cut from the stored texts change nothing of what is shown.
TEST_F(IssueRankingTest, HitsAndExcerptsAreFtsOwn)
{
    run(m_index.write(proseIssues(250, 3000, acme)));
    const QString typed[] = {QStringLiteral("login"), QStringLiteral("the"), QStringLiteral("t"),
                             QStringLiteral("caf"), QStringLiteral("\u65e5\u672c"), QStringLiteral("x86"),
                             QStringLiteral("c++ cache"), QStringLiteral("\"session timeout\" slow"),
                             QStringLiteral("login login"), QStringLiteral("_ export"), QStringLiteral("the token error"),
                             QStringLiteral("\"the the\""), QStringLiteral("v2.1 na")};
    SideConnection side(m_index.path());
    for (const QString &text : typed) {
        const QByteArray expression = issuetext::matchExpression(text).value().toUtf8();
        const QByteArray sql = "SELECT fts.id || '|' || snippet(fts, -1, '[[', ']]', '', 16) FROM fts JOIN docs "
                               "ON docs.rowid = fts.rowid WHERE fts MATCH '" + QByteArray(expression).replace('\'', "''")
                             + "' AND docs.org = 'acme' ORDER BY bm25(fts, 0.0, 0.0, 10.0, 4.0, 1.0), fts.rowid";
        const QStringList expected = side.column(sql.constData());
        ASSERT_GT(expected.size(), 0) << qPrintable(text);
        QStringList found;
        for (const IssueTextHit &hit : run(m_index.search(acme, text, 1000)))
            found.append(hit.id + u'|' + hit.snippet);
        EXPECT_EQ(found, expected) << qPrintable(text);
    }
}

// A single word keeps only the rows that may be among the best while it walks; the cut still
// falls where FTS5's order puts it, ties (rows alike) by rowid.
TEST_F(IssueRankingTest, TheBestFewOfOneWordAreTheBestOfAll)
{
    QList<IssueText> alike;
    for (int n = 8000; n < 8040; ++n)
        alike.append(issueText(QStringLiteral("I%1").arg(n), QStringLiteral("Cache token"), QStringLiteral("login cache")));
    run(m_index.write(alike));
    for (const QString &typed : {QStringLiteral("cache"), QStringLiteral("login"), QStringLiteral("t"), QStringLiteral("token")}) {
        const QStringList all = bm25Order(typed, acme);
        for (const int limit : {1, 5, 20, 60}) {
            QStringList ids;
            for (const IssueTextHit &hit : run(m_index.search(acme, typed, limit)))
                ids.append(hit.id);
            EXPECT_EQ(ids, all.mid(0, limit)) << qPrintable(typed) << " " << limit;
        }
    }
}

// While the user types, the matches of the words already typed are kept; rows written meanwhile
// still show, and every search ranks as FTS5 does.
TEST_F(IssueRankingTest, TypingWordByWordRanksAsAFreshSearch)
{
    const QString steps[] = {QStringLiteral("login"), QStringLiteral("login t"), QStringLiteral("login ti"),
                             QStringLiteral("login tim"), QStringLiteral("login time"), QStringLiteral("login timeout c"),
                             QStringLiteral("login tim")};
    for (const QString &typed : steps)
        EXPECT_EQ(searchOrder(typed, acme), bm25Order(typed, acme)) << qPrintable(typed);

    run(m_index.write({issueText(QStringLiteral("I7000"), QStringLiteral("Login time login time"))}));
    const QStringList after = searchOrder(QStringLiteral("login tim"), acme);
    EXPECT_EQ(after, bm25Order(QStringLiteral("login tim"), acme));
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after.first(), QStringLiteral("I7000"));
    EXPECT_EQ(searchOrder(QStringLiteral("login tim"), globex), bm25Order(QStringLiteral("login tim"), globex));
}

// Words that each match rows but never the same row give nothing, whether they are walked together
// or one builds on the walk of the search before; the searches after still rank as FTS5 does.
TEST_F(IssueRankingTest, WordsThatNeverMeetInOneRowFindNothing)
{
    run(m_index.write({issueText(QStringLiteral("I7100"), QStringLiteral("Zebra login")),
                       issueText(QStringLiteral("I7101"), QStringLiteral("Quokka login timeout"))}));
    const QString steps[] = {QStringLiteral("zebra"), QStringLiteral("zebra quokka"), QStringLiteral("zebra quokka login"),
                             QStringLiteral("quokka zebra"), QStringLiteral("zebra login"), QStringLiteral("quokka login tim"),
                             QStringLiteral("\"zebra quokka\"")};
    for (const QString &typed : steps) {
        const QStringList expected = bm25Order(typed, acme);
        EXPECT_EQ(searchOrder(typed, acme), expected) << qPrintable(typed);
        EXPECT_EQ(expected.isEmpty(), typed.contains(QStringLiteral("zebra")) && typed.contains(QStringLiteral("quokka")))
            << qPrintable(typed);
    }
}

//! A walk's matches as one text: the counts, then each match's rowid and hits.
QString describe(const issuetext::PhraseMatches &walked)
{
    QString out = QStringLiteral("rows %1 of %2 (%3 tokens)%4\n")
                      .arg(walked.rows)
                      .arg(walked.tableRows)
                      .arg(walked.tableTokens)
                      .arg(walked.complete ? "" : " best only");
    for (const issuetext::PhraseMatches::Match &match : walked.matches) {
        std::vector<issuetext::Instance> hits;
        walked.appendHits(match, 0, hits);
        out += QString::number(match.rowid) + u':';
        for (const issuetext::Instance &hit : hits)
            out += QStringLiteral(" %1.%2").arg(hit.column).arg(hit.offset);
        out += u'\n';
    }
    return out;
}

// A phrase walked row by row through the statement and walked from its first row through FTS5's
// own cursor of the phrase collect the same matches: alone, within another phrase's matches, and
// keeping only the best few.
TEST_F(IssueRankingTest, BothWaysOfWalkingAPhraseCollectTheSameMatches)
{
    using issuetext::WalkMethod;
    run(m_index.write(proseIssues(60, 3000, acme)));
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(m_index.path().toUtf8().constData(), &db), SQLITE_OK);
    const std::shared_ptr<sqlite3> closing(db, sqlite3_close);
    issuetext::RankingFacts facts;
    facts.install(db);
    facts.refresh(db);
    sqlite::Statement rowByRow(db, issuetext::walkStatement(WalkMethod::RowByRow));
    sqlite::Statement fromFirstRow(db, issuetext::walkStatement(WalkMethod::FromFirstRow));
    const qint32 org = facts.orgId(acme).value();
    const issuetext::PhraseMatches login = issuetext::walk(rowByRow.handle(), facts, "\"login\"*", org, nullptr);
    ASSERT_FALSE(login.matches.empty());
    const QByteArray phrases[] = {"\"t\"*", "\"the\"*", "\"time\"*", "\"session timeout\"", "\"caf\"*", "\"zebra\"*"};
    for (const QByteArray &phrase : phrases) {
        for (const issuetext::PhraseMatches *within : {static_cast<const issuetext::PhraseMatches *>(nullptr), &login}) {
            for (const int keepBest : {0, 3}) {
                const QString one = describe(issuetext::walk(rowByRow.handle(), facts, phrase, org, within, keepBest));
                const QString other = describe(issuetext::walk(fromFirstRow.handle(), facts, phrase, org, within, keepBest));
                EXPECT_EQ(one, other) << phrase.constData() << (within ? " within login" : "") << " best " << keepBest;
                EXPECT_EQ(one.startsWith(QStringLiteral("rows 0 ")), phrase.startsWith("\"zebra")) << qPrintable(one);
            }
        }
    }
    // Prefixes FTS5 keeps an index for are walked from the first row; longer ones merge the rows of
    // many words, which is done once only when walked row by row.
    EXPECT_EQ(issuetext::cheaperWalk("\"the\"*"), WalkMethod::FromFirstRow);
    EXPECT_EQ(issuetext::cheaperWalk("\"caf\u00e9\"*"), WalkMethod::RowByRow);
    EXPECT_EQ(issuetext::cheaperWalk("\"\u65e5\u672c\"*"), WalkMethod::FromFirstRow);
    EXPECT_EQ(issuetext::cheaperWalk("\"login\"*"), WalkMethod::RowByRow);
    EXPECT_EQ(issuetext::cheaperWalk("\"session timeout\""), WalkMethod::FromFirstRow);
}

TEST(RankingFacts, ARowsLengthIsTheSumOfItsSizeEntrysVarints)
{
    using issuetext::RankingFacts;
    EXPECT_EQ(RankingFacts::totalLength({}), 0);
    EXPECT_EQ(RankingFacts::totalLength(QByteArray("\x00\x00\x05\x7f\x01", 5)), 5 + 127 + 1);
    // 200 = 0x81 0x48 and 16384 = 0x81 0x80 0x00 as SQLite writes them.
    EXPECT_EQ(RankingFacts::totalLength(QByteArray("\x81\x48\x81\x80\x00", 5)), 200 + 16384);
    // Column by column; a short entry leaves the rest at zero.
    EXPECT_EQ(RankingFacts::columnLengths(QByteArrayView("\x00\x00\x05\x81\x48", 5)), (std::array<int, 5>{0, 0, 5, 200, 0}));
    EXPECT_EQ(RankingFacts::columnLengths(QByteArrayView("\x00\x00\x7f", 3)), (std::array<int, 5>{0, 0, 127, 0, 0}));
}

} // namespace
