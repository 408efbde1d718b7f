// The search's ranking against FTS5's own bm25 with the same weights: the same order over every
// match, also for rows another connection wrote and after rows are rewritten or removed; and rows
// of another organisation never crowd out the asked organisation's.
#include "IssueTextFixture.h"
#include "issuetext/IssueRanking.h"
#include "issuetext/IssueTextIndex.h"
#include "issuetext/MatchExpression.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <random>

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

TEST(RankingFacts, ARowsLengthIsTheSumOfItsSizeEntrysVarints)
{
    using issuetext::RankingFacts;
    EXPECT_EQ(RankingFacts::totalLength({}), 0);
    EXPECT_EQ(RankingFacts::totalLength(QByteArray("\x00\x00\x05\x7f\x01", 5)), 5 + 127 + 1);
    // 200 = 0x81 0x48 and 16384 = 0x81 0x80 0x00 as SQLite writes them.
    EXPECT_EQ(RankingFacts::totalLength(QByteArray("\x81\x48\x81\x80\x00", 5)), 200 + 16384);
}

} // namespace
