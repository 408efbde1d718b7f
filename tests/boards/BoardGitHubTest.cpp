// Board reads and writes against the simulated GitHub: a board's structure with every field kind,
// its items page by page (partial lists said so), an issue's boards, each write read back, refused
// writes as failures with their sentences, and an owner's open boards past one page.
#include "boards/BoardQueries.h"
#include "boards/BoardWrites.h"
#include "boards/ProjectItems.h"

#include "BoardPlaces.h"
#include "GitHubSim.h"
#include "github/APIError.h"
#include "support/QtPrinters.h"

#include <QJsonArray>
#include <QSet>
#include <QJsonObject>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Set up by the framework before the first test of this program and torn down after the last, so
// the tests below share one simulated GitHub.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

const QString acme = QStringLiteral("acme");

// Each test starts from a freshly reset simulator with a token of its own. The helpers below run
// the coroutine to its end, so that a test reads as plain steps.
class BoardGitHubTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.isRunning());
        // The tests add boards, change fields and remove items. The reset takes those changes
        // back, whatever order the tests run in.
        ASSERT_TRUE(m_sim.reset());
        m_sim.useForApplication();
        m_token = m_sim.issueToken();
    }
    // The simulator outlives the test, so a fault left in it would hit the next one.
    void TearDown() override { m_sim.clearFaults(); }

    GitHubAPI api() const { return GitHubAPI(m_token); }

    // ASSERT cannot be used in a function that returns a value. The exception fails the test
    // instead, and no test goes on with a board that is not there.
    Board board(qint64 number = 1)
    {
        auto board = async::runToCompletion(boardqueries::fetchBoard(api(), acme, OwnerKind::Organisation, number));
        if (!board)
            throw std::runtime_error("no board");
        return *board;
    }

    // Board 1 of acme, with an empty query and no progress callback. Only the number of items to
    // stop at can be chosen.
    BoardItems items(qint64 limit = boardItemLimit)
    {
        return async::runToCompletion(
            boardqueries::fetchBoardItems(api(), acme, OwnerKind::Organisation, 1, QString(), {}, {}, limit));
    }

    //! The issue's place on a board, read fresh.
    std::optional<ProjectItem> placeOnBoard(const QString &issueId, const QString &boardId)
    {
        return boardtest::placeOnBoard(api(), issueId, boardId);
    }

    // The result is a reference, so a test that needs the field for longer than the item copies
    // it, as those below do with Status, Sprint and Notes.
    static const ProjectField &fieldNamed(const ProjectItem &item, const QString &name) { return boardtest::fieldNamed(item, name); }

    GitHubSim &m_sim = GitHubSim::shared();
    QString m_token;
};

// Whether a failure asks for project access: by the granted scopes when GitHub reported them, by
// GitHub's own words when it did not.
TEST(BoardWriteSentences, AMissingProjectAccessIsAskedForOnce)
{
    const QString access = QStringLiteral("Dovrin needs project access. Sign out and back in to grant it.");
    const QSet<QString> full{QStringLiteral("repo"), QStringLiteral("read:org"), QStringLiteral("project")};
    // What a token has when project access was never granted. It differs from the full set by
    // "project" alone.
    const QSet<QString> narrow{QStringLiteral("repo"), QStringLiteral("read:org")};
    struct Case
    {
        APIError error;
        // None when GitHub did not report the scopes, which is not the same as a set that lacks
        // one.
        std::optional<QSet<QString>> scopes;
        QString sentence; // empty: the error's own
    };
    // With no scopes known, the words decide, in either case: "SCOPES" counts. With the project
    // scope granted, the words no longer matter. Without it, an answer from GitHub that refuses,
    // in GraphQL or as a 403, asks for access, while a network error keeps its own text even when
    // it says "not accessible".
    const Case cases[] = {
        {APIError::graphQL({QStringLiteral("Resource not accessible by integration")}), std::nullopt, access},
        {APIError::graphQL({QStringLiteral("Your token has not been granted the required SCOPES")}), std::nullopt, access},
        {APIError::graphQL({QStringLiteral("Could not resolve to a node")}), std::nullopt, {}},
        {APIError::network(QStringLiteral("down")), std::nullopt, {}},
        {APIError::graphQL({QStringLiteral("Resource not accessible by integration")}), full, {}},
        {APIError::graphQL({QStringLiteral("Could not resolve to a node")}), narrow, access},
        {APIError::http(403, QStringLiteral("Forbidden")), narrow, access},
        {APIError::network(QStringLiteral("not accessible")), narrow, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error.message().toStdString());
        // errorText takes what a catch block would hold, so the error is wrapped in an
        // exception_ptr as if it had been thrown.
        EXPECT_EQ(boardwrites::errorText(std::make_exception_ptr(c.error), c.scopes),
                  c.sentence.isEmpty() ? c.error.message() : c.sentence);
    }
}

TEST_F(BoardGitHubTest, AStructureHoldsEveryFieldKindAndItsViews)
{
    const qsizetype from = m_sim.requestLog().size();
    const Board b = board();
    QSet<QString> kinds;
    for (const BoardField &field : b.boardFields)
        kinds.insert(field.dataType);
    for (const char *kind : {"TEXT", "NUMBER", "DATE", "SINGLE_SELECT", "ITERATION", "TITLE"})
        EXPECT_TRUE(kinds.contains(QString::fromLatin1(kind))) << kind;

    // Asked for in lower case although the board calls the field "Status": the lookup by name does
    // not mind case.
    const BoardField *status = b.field(u"status");
    ASSERT_NE(status, nullptr);
    ASSERT_FALSE(status->options.isEmpty());
    EXPECT_TRUE(status->options.first().color.has_value());
    EXPECT_FALSE(status->options.first().description.has_value()); // GitHub's empty description is none

    const BoardField *sprint = b.field(u"Sprint");
    ASSERT_NE(sprint, nullptr);
    EXPECT_EQ(sprint->iterationDuration, 14);
    // With at least three iterations the loop below compares two pairs or more, so an order that
    // is right by chance is less likely.
    ASSERT_GT(sprint->options.size(), 2);
    // Strictly rising start dates. Each option must have one, since the optional is read without
    // asking.
    for (qsizetype i = 1; i < sprint->options.size(); ++i)
        EXPECT_LT(*sprint->options.at(i - 1).start, *sprint->options.at(i).start);
    // A start date has no time of day, so it stands at midnight.
    EXPECT_EQ(sprint->options.first().start->time(), QTime(0, 0));

    ASSERT_GE(b.views.size(), 2);
    // Views come by number, whatever order the reply had them in.
    for (qsizetype i = 1; i < b.views.size(); ++i)
        EXPECT_LT(b.views.at(i - 1).number, b.views.at(i).number);
    EXPECT_EQ(b.views.first().layout, BoardView::Layout::Board);
    EXPECT_EQ(b.views.first().columnBy, QStringList{QStringLiteral("Status")});

    // The number stands in the document; the variables hold the login alone.
    const QList<QJsonObject> sent = m_sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql"));
    // Fields, options, iterations and views all came with a single request.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent.first()[QStringLiteral("document")].toString().contains(u"projectV2(number: 1) {"));
    EXPECT_EQ(sent.first()[QStringLiteral("variables")].toObject().keys(), QStringList{QStringLiteral("login")});

    // A number with no board behind it is an ordinary answer, none, and not an exception.
    EXPECT_EQ(async::runToCompletion(boardqueries::fetchBoard(api(), acme, OwnerKind::Organisation, 999)), std::nullopt);
}

TEST_F(BoardGitHubTest, ItemsComePageByPageWithProgressAndEveryKind)
{
    // The board gets a draft first, so that the loop at the end of the test has one to find.
    ASSERT_EQ(m_sim.control("POST", QStringLiteral("boards"),
                            QJsonObject{{QStringLiteral("owner"), acme}, {QStringLiteral("board"), 1},
                                        {QStringLiteral("draft"), QStringLiteral("Sketch the onboarding flow")}})
                  .status,
              200);
    // What each progress call said: the items read so far and the total, if known.
    QList<std::pair<qint64, std::optional<qint64>>> calls;
    const qsizetype from = m_sim.requestLog().size();
    const BoardItems got = async::runToCompletion(boardqueries::fetchBoardItems(
        api(), acme, OwnerKind::Organisation, 1, QString(),
        [&calls](qint64 read, std::optional<qint64> total) { calls.append({read, total}); }));
    // More than 50 items means more than one page, which the checks on the cursor below need.
    ASSERT_GT(got.items.size(), 50);
    EXPECT_FALSE(got.gap.has_value());
    // One call for each page of 50, rounded up: 51 items give (51 + 49) / 50 = 2, and 100 items
    // give 149 / 50 = 2 as well.
    ASSERT_EQ(calls.size(), (got.items.size() + 49) / 50);
    EXPECT_EQ(calls.first().first, 50);
    // The last call has read everything, so both its numbers are the size of the list.
    EXPECT_EQ(calls.last(), std::make_pair(qint64(got.items.size()), std::optional<qint64>(got.items.size())));

    const QList<QJsonObject> sent = m_sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql"));
    ASSERT_EQ(sent.size(), calls.size());
    // The first page is asked for without a cursor, the key left out altogether. From the second
    // page on it is there.
    EXPECT_FALSE(sent.first()[QStringLiteral("variables")].toObject().contains(u"cursor"));
    EXPECT_EQ(sent.first()[QStringLiteral("variables")][QStringLiteral("query")].toString(), QString()); // sent, empty
    EXPECT_TRUE(sent.at(1)[QStringLiteral("variables")].toObject().contains(u"cursor"));

    bool sawIssue = false, sawPull = false, sawDraft = false;
    for (const BoardItem &item : got.items) {
        switch (item.kind) {
        case BoardItem::Kind::Issue:
            // It is enough that one issue carries all of these: a content id, a state, a
            // repository and a Status value.
            sawIssue = sawIssue || (item.contentID && item.state && item.repo && item.value(QStringLiteral("Status")));
            break;
        case BoardItem::Kind::PullRequest:
            // A pull request's state comes through its own name.
            sawPull = sawPull || (item.state && !item.parent && item.linkedPullRequests == 0);
            break;
        case BoardItem::Kind::Draft:
            // A draft lives on the board alone, so it has a title but no content id, number or
            // repository.
            sawDraft = item.title == u"Sketch the onboarding flow" && !item.contentID && !item.number && !item.repo;
            break;
        // Nothing is asked of items the token may not see. The case is there so that the switch
        // names every kind it is written for.
        case BoardItem::Kind::Redacted:
            break;
        }
    }
    EXPECT_TRUE(sawIssue);
    EXPECT_TRUE(sawPull);
    EXPECT_TRUE(sawDraft);
}

TEST_F(BoardGitHubTest, ListsCutShortSaySo)
{
    // More matches than the list holds.
    const BoardItems capped = items(60);
    // 60 is not a multiple of the page size: the second page is taken only in part, 50 + 10.
    EXPECT_EQ(capped.items.size(), 60);
    EXPECT_EQ(capped.gap, BoardItemsGap::Capped);

    // The board gone from the second page: the first page stays, and the list is partial.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("forbidden"), QStringLiteral("organization")},
                                           {QStringLiteral("match"), QStringLiteral("\"cursor\"")}}));
    // The fault strikes only requests that hold "cursor". The first page has none and goes
    // through, so the failure falls on the second.
    const BoardItems gone = items();
    EXPECT_EQ(gone.items.size(), 50);
    EXPECT_EQ(gone.gap, BoardItemsGap::BoardGone);
    // A partial list must have words to show for it.
    EXPECT_FALSE(gone.partialText().isEmpty());
}

// Five kinds of value are written and then read with a fresh query; after that one is cleared, and
// the item is taken off the board and put back.
TEST_F(BoardGitHubTest, EachWriteIsReadBack)
{
    const Board b = board();
    const BoardItems all = items();
    // Any issue will do. A draft would not, because its place on the board is looked up by the id
    // of the issue.
    QString issueId;
    for (const BoardItem &item : all.items) {
        if (item.kind == BoardItem::Kind::Issue && item.contentID) {
            issueId = *item.contentID;
            break;
        }
    }
    ASSERT_FALSE(issueId.isEmpty());
    auto place = placeOnBoard(issueId, b.id);
    ASSERT_TRUE(place);

    // Copies, because `place` is read anew further down and its fields go with the old value.
    const ProjectField status = fieldNamed(*place, QStringLiteral("Status"));
    const ProjectField sprint = fieldNamed(*place, QStringLiteral("Sprint"));
    ASSERT_EQ(status.kind, ProjectField::Kind::SingleSelect);
    ASSERT_EQ(sprint.kind, ProjectField::Kind::Iteration);
    // Two hours ahead of UTC in early March, so the moment picked is 22:00 on the 6th in UTC. A
    // day taken from the UTC time would be one too early.
    const QTimeZone helsinki("Europe/Helsinki");
    // Midnight of 7 March where the user is, which is still 6 March in UTC.
    const QDate picked = boardwrites::pickedDay(QDateTime(QDate(2025, 3, 7), QTime(0, 0), helsinki), helsinki);
    // Field names with the value each is to hold. Options and iterations are given by id, not by
    // name, and both go through option().
    const struct
    {
        QString field;
        ProjectFieldValue value;
    } writes[] = {
        {QStringLiteral("Notes"), ProjectFieldValue::text(QStringLiteral("Waiting on design"))},
        {QStringLiteral("Estimate"), ProjectFieldValue::number(2.5)},
        {QStringLiteral("Target date"), ProjectFieldValue::date(picked)},
        {QStringLiteral("Status"), ProjectFieldValue::option(status.options.last().id)},
        {QStringLiteral("Sprint"), ProjectFieldValue::option(sprint.options.first().id)},
    };
    // All the writes are sent before anything is read back, so the check also shows that none of
    // them undid another.
    for (const auto &write : writes) {
        // The task is kept in a variable and then moved, since a coroutine task can be moved but
        // not copied.
        auto setting = boardwrites::setFieldValue(api(), b.id, place->id, fieldNamed(*place, write.field), write.value);
        async::runToCompletion(std::move(setting));
    }
    // The writes did not touch the item held here, so it has to be read again before the values
    // are compared.
    place = placeOnBoard(issueId, b.id);
    ASSERT_TRUE(place);
    for (const auto &write : writes)
        EXPECT_EQ(fieldNamed(*place, write.field).value, write.value) << write.field.toStdString();
    // The stored day is the one the user saw, the 7th, spelled out here so that the check does not
    // rest on pickedDay alone.
    EXPECT_EQ(fieldNamed(*place, QStringLiteral("Target date")).value->asDate()->date, QDate(2025, 3, 7));

    // No value means clear the field. That differs from an empty text, which is itself a value.
    async::runToCompletion(boardwrites::setFieldValue(api(), b.id, place->id, fieldNamed(*place, QStringLiteral("Notes")), std::nullopt));
    place = placeOnBoard(issueId, b.id);
    EXPECT_EQ(fieldNamed(*place, QStringLiteral("Notes")).value, std::nullopt);

    async::runToCompletion(boardwrites::removeFromBoard(api(), b.id, place->id));
    // An issue that is not on the board has no place there: none, and no error.
    EXPECT_EQ(placeOnBoard(issueId, b.id), std::nullopt);

    const QString added = async::runToCompletion(boardwrites::addToBoard(api(), b.id, issueId));
    place = placeOnBoard(issueId, b.id);
    ASSERT_TRUE(place);
    // The id that the add returned is the id of the item now on the board.
    EXPECT_EQ(place->id, added);
    EXPECT_EQ(fieldNamed(*place, QStringLiteral("Status")).value, std::nullopt); // a new item starts empty
}

TEST_F(BoardGitHubTest, ARefusedWriteFailsAndItsSentenceFollowsTheGrantedScopes)
{
    const Board b = board();
    const BoardItems all = items();
    // The iterator points into `all`, which therefore has to stay alive to the end of the test.
    const auto first = std::find_if(all.items.begin(), all.items.end(),
                                    [](const BoardItem &item) { return item.kind == BoardItem::Kind::Issue && item.contentID; });
    ASSERT_NE(first, all.items.end());
    const auto place = placeOnBoard(*first->contentID, b.id);
    ASSERT_TRUE(place);
    const ProjectField notes = fieldNamed(*place, QStringLiteral("Notes"));

    // The refusal carries a message with the word "scope" in it, to tempt the rule that goes by
    // words when the scopes are unknown.
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), QStringLiteral("updateProjectV2ItemFieldValue")},
                                           {QStringLiteral("message"), QStringLiteral("Missing scope? No: locked board")}}));
    // The exception is kept past its catch block, so that it can be checked for first and turned
    // into a sentence afterwards.
    std::exception_ptr refused;
    try {
        async::runToCompletion(boardwrites::setFieldValue(api(), b.id, place->id, notes, ProjectFieldValue::text(QStringLiteral("x"))));
    } catch (...) {
        refused = std::current_exception();
    }
    ASSERT_TRUE(refused) << "a refused write passed for done";
    // The field is read again from GitHub: a refused write must have left no trace on the board.
    EXPECT_NE(fieldNamed(*placeOnBoard(*first->contentID, b.id), QStringLiteral("Notes")).value,
              ProjectFieldValue::text(QStringLiteral("x")));
    // The word "scope" in GitHub's message decides nothing: the project scope was granted.
    const QSet<QString> full{QStringLiteral("repo"), QStringLiteral("read:org"), QStringLiteral("project")};
    EXPECT_EQ(boardwrites::errorText(refused, full), QStringLiteral("Missing scope? No: locked board"));

    // A token without the project scope: refused, and said so from the scopes GitHub reported.
    m_sim.clearFaults();
    // Filled by the callback of the client below with the scopes GitHub reports. It stays empty if
    // none are reported.
    std::optional<QSet<QString>> granted;
    // A second client whose token has only "repo" and "read:org". The fixture's own token still
    // has access and is used for the reading further down.
    GitHubAPI narrow(m_sim.issueToken({}, {QStringLiteral("repo"), QStringLiteral("read:org")}), {},
                     [&granted](const QSet<QString> &scopes) { granted = scopes; });
    std::exception_ptr unscoped;
    try {
        async::runToCompletion(boardwrites::removeFromBoard(narrow, b.id, place->id));
    } catch (...) {
        unscoped = std::current_exception();
    }
    ASSERT_TRUE(unscoped);
    // The refused answer itself has to bring the scopes; without them errorText would fall back to
    // the words of the message.
    ASSERT_TRUE(granted);
    EXPECT_EQ(boardwrites::errorText(unscoped, granted), QStringLiteral("Dovrin needs project access. Sign out and back in to grant it."));
    // The item is still on the board, so the removal really was refused and did not merely report
    // an error.
    EXPECT_TRUE(placeOnBoard(*first->contentID, b.id).has_value());
    // A failure that is no refusal keeps its own sentence even without the scope.
    EXPECT_EQ(boardwrites::errorText(std::make_exception_ptr(APIError::network(QStringLiteral("down"))), granted),
              APIError::network(QStringLiteral("down")).message());
}

TEST_F(BoardGitHubTest, AnOwnersOpenBoardsArePagedToTheEnd)
{
    // The simulator has boards of its own, so the test counts from what is there and does not
    // expect a fixed total.
    const auto before = async::runToCompletion(boardwrites::fetchOpenBoards(api(), acme, OwnerKind::Organisation));
    ASSERT_FALSE(before.isEmpty());
    ASSERT_EQ(m_sim.control("POST", QStringLiteral("boards"), QJsonObject{{QStringLiteral("owner"), acme}, {QStringLiteral("count"), 55}}).status, 200);
    // Five closed boards with a title of their own. They must not show up in the count or among
    // the names below.
    ASSERT_EQ(m_sim.control("POST", QStringLiteral("boards"),
                            QJsonObject{{QStringLiteral("owner"), acme}, {QStringLiteral("count"), 5}, {QStringLiteral("closed"), true},
                                        {QStringLiteral("title"), QStringLiteral("Archive")}})
                  .status,
              200);
    const qsizetype from = m_sim.requestLog().size();
    const auto after = async::runToCompletion(boardwrites::fetchOpenBoards(api(), acme, OwnerKind::Organisation));
    EXPECT_EQ(after.size(), before.size() + 55);
    for (const OrgProject &project : after)
        EXPECT_FALSE(project.title.startsWith(u"Archive")) << project.title.toStdString();
    // The 55 new boards and those from before came in two requests, so the list went past its
    // first page and stopped at the end of the second.
    EXPECT_EQ(m_sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql")).size(), 2);
    // An owner that does not exist has no boards. This is an empty list, not a failure.
    EXPECT_TRUE(async::runToCompletion(boardwrites::fetchOpenBoards(api(), QStringLiteral("nobody-here"), OwnerKind::Organisation)).isEmpty());
}

// A reply written by hand, with nodes that GitHub could send but the simulator does not. It pins
// which parts are left out and how far each omission reaches.
TEST(BoardStructureReadTest, OddNodesAreDroppedAndTheRestConvertedAsSent)
{
    // Some nodes lack what they cannot do without: F2 has no data type, F3 an option without a
    // name, F5 an iteration without a start, V4 a sort without a direction. Others are merely
    // unusual, such as an empty colour, a date that is no date or a lower-case layout.
    const QByteArray data = R"({"organization": {"projectV2": {
        "id": "PVT_1", "number": 1, "title": "Roadmap", "url": "https://github.com/orgs/acme/projects/1",
        "fields": {"nodes": [
            {"id": "F1", "name": "Status", "dataType": "SINGLE_SELECT",
             "options": [{"id": "o2", "name": "Todo", "description": ""}, {"id": "o1", "name": "Done", "color": "GREEN", "description": "Shipped"}]},
            {"id": "F2", "name": "Nameless type"},
            {"id": "F3", "name": "Broken", "dataType": "SINGLE_SELECT", "options": [{"id": "o9"}]},
            {"id": "F4", "name": "Sprint", "dataType": "ITERATION", "configuration": {"duration": 14,
             "iterations": [{"id": "i3", "title": "Later", "startDate": "2024-03-15"}, {"id": "i2", "title": "Now", "startDate": "2024-03-01", "duration": 14}],
             "completedIterations": [{"id": "i1", "title": "Before", "startDate": "2024-02-15"}, {"id": "i0", "title": "Odd", "startDate": "someday"}]}},
            {"id": "F5", "name": "Missing start", "dataType": "ITERATION", "configuration": {"iterations": [{"id": "i9", "title": "X"}]}}
        ]},
        "views": {"nodes": [
            {"id": "V3", "number": 3, "name": "Plan", "layout": "roadmap_layout", "filter": " \tis:open\n",
             "groupByFields": {"nodes": [{}, {"name": "Status"}]},
             "sortByFields": {"nodes": [{"direction": "desc", "field": {"name": "Title"}}, {"direction": "DESC", "field": {}}, {"direction": "DESC", "field": {"name": "Sprint"}}]}},
            {"id": "V1", "number": 1, "name": "Roadmap", "layout": "ROADMAP_LAYOUT"},
            {"id": "V4", "number": 4, "name": "Broken", "layout": "TABLE_LAYOUT", "sortByFields": {"nodes": [{"field": {"name": "Title"}}]}},
            {"id": "V2", "number": 2, "name": "Board", "layout": "BOARD_LAYOUT", "filter": "  x  ", "fields": {"nodes": [{"name": "Title"}, {}]}}
        ]}}}})";
    const json::Document document = json::parse(data);
    // Reads a parsed reply without any network, the same reading that a fetch ends in.
    const std::optional<Board> board = boardqueries::readBoard(document.root());
    ASSERT_TRUE(board.has_value());

    QStringList fields;
    for (const BoardField &field : board->boardFields)
        fields.append(field.name);
    // Two of five fields are left. One unreadable option or iteration takes its whole field with
    // it: F3 goes for its nameless option, F5 for its missing start date.
    EXPECT_EQ(fields, (QStringList{QStringLiteral("Status"), QStringLiteral("Sprint")}));

    const BoardField &status = board->boardFields.at(0);
    ASSERT_EQ(status.options.size(), 2);
    EXPECT_EQ(status.options.at(0).name, QStringLiteral("Todo")); // GitHub's order kept
    EXPECT_EQ(status.options.at(0).color, std::nullopt);
    EXPECT_EQ(status.options.at(0).description, std::nullopt);
    EXPECT_EQ(status.options.at(1).description, QStringLiteral("Shipped"));

    const BoardField &sprint = board->boardFields.at(1);
    // The field has a duration of its own, apart from the durations that single iterations may
    // carry.
    EXPECT_EQ(sprint.iterationDuration, 14);
    QStringList iterations;
    for (const BoardOption &option : sprint.options)
        iterations.append(option.name);
    // By start date as text: the one that is no date sorts after the digits and keeps no start.
    EXPECT_EQ(iterations, (QStringList{QStringLiteral("Before"), QStringLiteral("Now"), QStringLiteral("Later"), QStringLiteral("Odd")}));
    // "2024-02-15" becomes midnight UTC, so the day does not depend on where the test runs.
    EXPECT_EQ(sprint.options.at(0).start, QDateTime(QDate(2024, 2, 15), QTime(0, 0), QTimeZone::utc()));
    // "Now" was sent with its own duration of 14, so that is kept on the option.
    EXPECT_EQ(sprint.options.at(1).duration, 14);
    EXPECT_EQ(sprint.options.at(3).start, std::nullopt);

    // Four were sent as 3, 1, 4, 2. Number 4 is dropped because its sort has no direction, and the
    // rest stand by number as 1, 2, 3.
    ASSERT_EQ(board->views.size(), 3);
    EXPECT_EQ(board->views.at(0).number, 1);
    EXPECT_EQ(board->views.at(0).layout, BoardView::Layout::Roadmap);
    const BoardView &board2 = board->views.at(1);
    EXPECT_EQ(board2.layout, BoardView::Layout::Board);
    EXPECT_EQ(board2.filter, QStringLiteral("x"));
    // The nameless entry in the list of fields is skipped, and the view stays. Compare view 4,
    // which a sort without a direction removes.
    EXPECT_EQ(board2.visibleFields, QStringList{QStringLiteral("Title")});
    const BoardView &plan = board->views.at(2);
    EXPECT_EQ(plan.layout, BoardView::Layout::Table) << "layout names are compared with their case";
    // Sent as " \tis:open\n": spaces and tabs are cut from the ends, but a line break is kept.
    EXPECT_EQ(plan.filter, QStringLiteral("is:open\n"));
    EXPECT_EQ(plan.groupBy, QStringList{QStringLiteral("Status")});
    // Three sorts were sent. The one whose field has no name is skipped by itself.
    ASSERT_EQ(plan.sortBy.size(), 2);
    // The flag means descending and is set only by "DESC" in capitals, so "desc" reads as
    // ascending.
    EXPECT_EQ(plan.sortBy.at(0), (BoardView::Sort{QStringLiteral("Title"), false}));
    EXPECT_EQ(plan.sortBy.at(1), (BoardView::Sort{QStringLiteral("Sprint"), true}));
}

TEST(BoardItemsReadTest, EachKindOfItemAndValueConvertsAndOddOnesAreLeftOut)
{
    // Six items: one redacted, one of an unknown type, a draft, an issue with eleven field values
    // of which many are odd, an issue whose sub-issue total is zero, and one with a label that
    // cannot be read.
    const QByteArray data = R"({"organization": {"projectV2": {"items": {
        "totalCount": 6, "pageInfo": {"hasNextPage": false},
        "nodes": [
            {"id": "PVTI_r", "type": "REDACTED", "updatedAt": "2025-03-04T05:06:07Z", "content": null, "fieldValues": {"nodes": []}},
            {"id": "PVTI_n", "type": "SOMETHING_NEW", "content": {"title": "Kept"}, "fieldValues": {"nodes": []}},
            {"id": "PVTI_d", "type": "DRAFT_ISSUE", "updatedAt": "2025-01-01T00:00:00Z",
             "content": {"title": "Sketch", "updatedAt": "2025-02-02T00:00:00Z", "assignees": {"nodes": [{"login": "mara"}]}},
             "fieldValues": {"nodes": []}},
            {"id": "PVTI_i", "type": "ISSUE",
             "content": {"id": "I_1", "number": 7, "title": "Crash", "url": "https://github.com/acme/app/issues/7", "state": "OPEN",
                         "repository": {"nameWithOwner": "acme/app"}, "parent": {"title": "Epic", "number": 3},
                         "subIssuesSummary": {"total": 3, "percentCompleted": 33}, "closedByPullRequestsReferences": {"totalCount": 2}},
             "fieldValues": {"nodes": [
                 {},
                 {"text": "x", "field": {"name": "Notes", "dataType": "NUMBER"}},
                 {"number": 0, "field": {"name": "Estimate", "dataType": "NUMBER"}},
                 {"date": "soon", "field": {"name": "Due", "dataType": "DATE"}},
                 {"name": "Done", "optionId": "o3", "field": {"name": "Status", "dataType": "SINGLE_SELECT", "options": [{"id": "o1"}, {"id": "o2"}, {"id": "o3"}]}},
                 {"name": "Gone", "optionId": "o9", "field": {"name": "Priority", "dataType": "SINGLE_SELECT", "options": [{"id": "o1"}]}},
                 {"optionId": "o1", "field": {"name": "Size", "dataType": "SINGLE_SELECT"}},
                 {"title": "Sprint 1", "field": {"name": "Sprint", "dataType": "ITERATION"}},
                 {"text": "first", "field": {"name": "Team", "dataType": "TEXT"}},
                 {"text": "second", "field": {"name": "Team", "dataType": "TEXT"}},
                 {"text": "no name", "field": {"dataType": "TEXT"}}
             ]}},
            {"id": "PVTI_s", "type": "ISSUE", "content": {"title": "No subs", "subIssuesSummary": {"total": 0, "percentCompleted": 0}},
             "fieldValues": {"nodes": []}},
            {"id": "PVTI_bad", "type": "ISSUE", "content": {"title": "Bad label", "labels": {"nodes": [{"name": "bug"}]}},
             "fieldValues": {"nodes": []}}
        ]}}}})";
    const json::Document document = json::parse(data);
    const std::optional<boardqueries::ItemsPage> page = boardqueries::readItemsPage(document.root());
    ASSERT_TRUE(page.has_value());
    // Every node keeps its place, an unreadable one as an empty entry. That is why there are six
    // and the last has no value.
    ASSERT_EQ(page->nodes.size(), 6);
    EXPECT_FALSE(page->nodes.at(5).has_value()) << "a label without colour drops its item";

    const BoardItem &redacted = *page->nodes.at(0);
    EXPECT_EQ(redacted.kind, BoardItem::Kind::Redacted);
    EXPECT_EQ(redacted.title, QStringLiteral("Untitled"));
    EXPECT_EQ(redacted.contentID, std::nullopt);
    EXPECT_EQ(redacted.repo, std::nullopt);
    EXPECT_EQ(redacted.linkedPullRequests, 0);
    // Without content the time is taken from the board's item itself.
    EXPECT_EQ(redacted.updatedAt, QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), QTimeZone::utc()));

    // A type this code does not know is handled as redacted, but a title that was sent is still
    // shown.
    EXPECT_EQ(page->nodes.at(1)->kind, BoardItem::Kind::Redacted);
    EXPECT_EQ(page->nodes.at(1)->title, QStringLiteral("Kept"));

    const BoardItem &draft = *page->nodes.at(2);
    EXPECT_EQ(draft.kind, BoardItem::Kind::Draft);
    EXPECT_EQ(draft.contentID, std::nullopt);
    ASSERT_EQ(draft.assignees.size(), 1);
    EXPECT_EQ(draft.assignees.first().login, QStringLiteral("mara"));
    EXPECT_EQ(draft.updatedAt, QDateTime(QDate(2025, 2, 2), QTime(0, 0), QTimeZone::utc())) << "the draft's own time first";

    const BoardItem &issue = *page->nodes.at(3);
    // The parent is kept as one line of text, its number and then its title.
    EXPECT_EQ(issue.parent, QStringLiteral("#3 Epic"));
    EXPECT_EQ(issue.subIssuesProgress, 33.0);
    EXPECT_EQ(issue.linkedPullRequests, 2);
    // Neither the item nor its content was sent with a time, so there is none; nothing is filled
    // in.
    EXPECT_EQ(issue.updatedAt, std::nullopt);
    QStringList names;
    for (const auto &entry : issue.values)
        names.append(entry.key);
    // Four of eleven values remain, by name and not as sent. Left out are the empty node, Notes (a
    // text under a NUMBER field), Due (no real date), Size (no option name), Sprint (no more than
    // a title) and the one whose field is nameless.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Estimate"), QStringLiteral("Priority"), QStringLiteral("Status"), QStringLiteral("Team")}));
    // Zero is a value like any other and must not be mistaken for a missing one.
    EXPECT_EQ(issue.value(QStringLiteral("Estimate")), IssueFieldValue::number(0));
    // The number is the option's position among the field's options: o3 stands third in o1, o2,
    // o3, so 2.
    EXPECT_EQ(issue.value(QStringLiteral("Status")), IssueFieldValue::option(QStringLiteral("Done"), 2));
    // The chosen option o9 is no longer in the field's list. Its name is kept, with a marker where
    // the position would be.
    EXPECT_EQ(issue.value(QStringLiteral("Priority")), IssueFieldValue::option(QStringLiteral("Gone"), IssueFieldValue::unknownPosition));
    // Team was sent twice; the later value replaces the earlier.
    EXPECT_EQ(issue.value(QStringLiteral("Team")), IssueFieldValue::text(QStringLiteral("second")));

    // With a total of 0 there is no progress to speak of, so it reads as none and not as 0
    // percent.
    EXPECT_EQ(page->nodes.at(4)->subIssuesProgress, std::nullopt);
}

TEST(BoardWriteTextTest, NumbersAndDaysAreWrittenAsPicked)
{
    // Whole numbers are written with ".0", so the literal always reads as a decimal number.
    EXPECT_EQ(boardwrites::numberLiteral(3), QStringLiteral("3.0"));
    EXPECT_EQ(boardwrites::numberLiteral(-1), QStringLiteral("-1.0"));
    EXPECT_EQ(boardwrites::numberLiteral(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(boardwrites::numberLiteral(0.1), QStringLiteral("0.1"));
    // Infinity and NaN cannot be written as a number in GraphQL, so both become 0.0 and the
    // document stays readable.
    EXPECT_EQ(boardwrites::numberLiteral(std::numeric_limits<double>::infinity()), QStringLiteral("0.0"));
    EXPECT_EQ(boardwrites::numberLiteral(std::nan("")), QStringLiteral("0.0"));

    ProjectField number{.id = QStringLiteral("F"), .name = QStringLiteral("Estimate"), .kind = ProjectField::Kind::Number, .options = {}, .value = {}};
    const auto request = boardwrites::updateRequest(QStringLiteral("P"), QStringLiteral("I"), number, ProjectFieldValue::number(3));
    // A number is written into the document itself, so there is no $value to declare or to send.
    EXPECT_TRUE(request.document.contains(u"value: { number: 3.0 } }"));
    EXPECT_FALSE(request.document.contains(u"$value"));
    // QJsonObject gives its keys in alphabetical order. Three of them means that no "value" went
    // along.
    EXPECT_EQ(request.variables.keys(), (QStringList{QStringLiteral("field"), QStringLiteral("item"), QStringLiteral("project")}));

    // Nine hours ahead of UTC: midnight on the 7th is still 15:00 on the 6th there. The day must
    // be read in the zone it was picked in.
    const QTimeZone tokyo("Asia/Tokyo");
    const QDate day = boardwrites::pickedDay(QDateTime(QDate(2025, 3, 7), QTime(0, 0), tokyo), tokyo);
    // The field is of kind Number, yet the value goes out as a date: the value decides the input,
    // not the field.
    const auto dated = boardwrites::updateRequest(QStringLiteral("P"), QStringLiteral("I"), number, ProjectFieldValue::date(day));
    EXPECT_EQ(dated.variables[QStringLiteral("value")].toString(), QStringLiteral("2025-03-07"));
    EXPECT_TRUE(dated.document.contains(u"$value: Date!"));

    ProjectField sprint = number;
    sprint.kind = ProjectField::Kind::Iteration;
    // An option id can mean a select option or an iteration, and only the field's kind tells them
    // apart. Of the two, iterationId is used just for an iteration field.
    EXPECT_TRUE(boardwrites::updateRequest({}, {}, sprint, ProjectFieldValue::option(QStringLiteral("it"))).document.contains(u"{ iterationId: $value }"));
    EXPECT_TRUE(boardwrites::updateRequest({}, {}, number, ProjectFieldValue::option(QStringLiteral("o"))).document.contains(u"{ singleSelectOptionId: $value }"));
}

// Pins the whole text of the mutation, line by line, with its variables. Any change to the wording
// of updateRequest shows up here.
TEST(BoardWriteTextTest, EachValueIsSentWithItsOwnInputWhateverTheFieldsKind)
{
    using Kind = ProjectField::Kind;
    struct Case
    {
        Kind kind;
        ProjectFieldValue value;
        // The part of the document that follows "value:" and tells GitHub what kind of value it
        // gets.
        QString input;
        std::optional<QString> declared; // the type of $value, none for no variable
        // What the variables must hold under "value". It is none exactly where `declared` is none,
        // as GraphQL refuses a variable that is used but not declared.
        std::optional<QString> variable;
    };
    const Case cases[] = {
        // The field's kind counts only for an option.
        {Kind::Number, ProjectFieldValue::text(QStringLiteral("five")), u"{ text: $value }"_qs, u"String!"_qs, u"five"_qs},
        // An empty text is a value, not a clear.
        {Kind::Text, ProjectFieldValue::text(QString()), u"{ text: $value }"_qs, u"String!"_qs, QString()},
        {Kind::Text, ProjectFieldValue::number(-1), u"{ number: -1.0 }"_qs, std::nullopt, std::nullopt},
        {Kind::Text, ProjectFieldValue::option(u"o1"_qs), u"{ singleSelectOptionId: $value }"_qs, u"String!"_qs, u"o1"_qs},
        {Kind::Date, ProjectFieldValue::option(u"o2"_qs), u"{ singleSelectOptionId: $value }"_qs, u"String!"_qs, u"o2"_qs},
        {Kind::SingleSelect, ProjectFieldValue::option(u"o3"_qs), u"{ singleSelectOptionId: $value }"_qs, u"String!"_qs, u"o3"_qs},
        {Kind::Iteration, ProjectFieldValue::option(u"it"_qs), u"{ iterationId: $value }"_qs, u"String!"_qs, u"it"_qs},
        {Kind::Number, ProjectFieldValue::date(QDate(2025, 3, 7)), u"{ date: $value }"_qs, u"Date!"_qs, u"2025-03-07"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const ProjectField field{.id = u"F"_qs, .name = u"Field"_qs, .kind = c.kind, .options = {}, .value = {}};
        const auto request = boardwrites::updateRequest(u"P"_qs, u"I"_qs, field, c.value);
        const QStringList lines = request.document.split(u'\n');
        // The lines are read by index next, so a document of another length must stop the test
        // here.
        ASSERT_EQ(lines.size(), 3);
        // The declaration of $value is put in only when there is one. For a number the list ends
        // after $field.
        EXPECT_EQ(lines[0], u"mutation($project: ID!, $item: ID!, $field: ID!"_qs
                                + (c.declared ? u", $value: "_qs + *c.declared : QString()) + u") {"_qs);
        EXPECT_EQ(lines[1], u"  updateProjectV2ItemFieldValue(input: { projectId: $project, itemId: $item, fieldId: $field, value: "_qs
                                + c.input + u" }) { clientMutationId }"_qs);
        EXPECT_EQ(lines[2], u"}"_qs);
        EXPECT_EQ(request.variables[u"project"_qs].toString(), u"P"_qs);
        EXPECT_EQ(request.variables[u"item"_qs].toString(), u"I"_qs);
        EXPECT_EQ(request.variables[u"field"_qs].toString(), u"F"_qs);
        // The key must be missing altogether for a number, and present for an empty text.
        EXPECT_EQ(request.variables.contains(u"value"_qs), c.variable.has_value());
        if (c.variable) {
            EXPECT_EQ(request.variables[u"value"_qs], QJsonValue(*c.variable));
        }
    }
}

} // namespace

TEST(IssueBoardsReadTest, FieldsAndValuesConvertAsSentAndOddOnesDropOnlyThemselves)
{
    // The first board mixes fields the app can edit with some it cannot, and sends values that are
    // doubled, lost or of no known type. The second board has a single valid date, to show that
    // the first one's oddities stay with it.
    const QByteArray data = R"({"node": {"projectItems": {"nodes": [
        {"id": "PVTI_1", "project": {"id": "PVT_1", "number": 4, "title": "Roadmap", "fields": {"nodes": [
            {"__typename": "ProjectV2Field", "id": "F_title", "name": "Title", "dataType": "TITLE"},
            {"__typename": "ProjectV2Field", "id": "F_notes", "name": "Notes", "dataType": "TEXT"},
            {"__typename": "ProjectV2Field", "id": "F_lower", "name": "Lower", "dataType": "text"},
            {"__typename": "ProjectV2Field", "id": "F_est", "name": "Estimate", "dataType": "NUMBER"},
            {"__typename": "ProjectV2Field", "id": "F_due", "name": "Due", "dataType": "DATE"},
            {"__typename": "ProjectV2Field", "name": "No id", "dataType": "TEXT"},
            {"__typename": "ProjectV2SingleSelectField", "id": "F_st", "name": "Status", "dataType": "SINGLE_SELECT",
             "options": [{"id": "o2", "name": "Todo"}, {"id": "o1", "name": "Done"}]},
            {"__typename": "ProjectV2SingleSelectField", "id": "F_bare", "name": "Bare", "dataType": "SINGLE_SELECT"},
            {"__typename": "ProjectV2SingleSelectField", "id": "F_bad", "name": "Broken", "dataType": "SINGLE_SELECT",
             "options": [{"id": "o9"}]},
            {"__typename": "ProjectV2IterationField", "id": "F_sp", "name": "Sprint", "dataType": "ITERATION",
             "configuration": {"iterations": [{"id": "i4", "title": "Later", "startDate": "2024-04-01"},
                                              {"id": "i3", "title": "Now", "startDate": "2024-03-01"}],
                               "completedIterations": [{"id": "i1", "title": "First", "startDate": "2024-01-01"},
                                                       {"id": "i2", "title": "Second"},
                                                       {"id": "i0", "title": "Odd", "startDate": "someday"}]}},
            {"__typename": "ProjectV2IterationField", "id": "F_open", "name": "Cycle", "dataType": "ITERATION",
             "configuration": {"iterations": [{"id": "c1", "title": "One", "startDate": "2024-05-06"}]}},
            {"__typename": "ProjectV2IterationField", "id": "F_unset", "name": "Unset", "dataType": "ITERATION"},
            {"__typename": "ProjectV2IterationField", "id": "F_cfg", "name": "No list", "dataType": "ITERATION",
             "configuration": {"completedIterations": []}}
        ]}},
         "fieldValues": {"nodes": [
            {"__typename": "ProjectV2ItemFieldTextValue", "text": "Title text", "field": {"id": "F_title"}},
            {"__typename": "ProjectV2ItemFieldTextValue", "text": "first", "field": {"id": "F_notes"}},
            {"__typename": "ProjectV2ItemFieldTextValue", "text": "second", "field": {"id": "F_notes"}},
            {"__typename": "ProjectV2ItemFieldTextValue", "text": "lost", "field": {}},
            {"__typename": "ProjectV2ItemFieldTextValue", "text": "lost too"},
            {"text": "no type name", "field": {"id": "F_lower"}},
            {"__typename": "ProjectV2ItemFieldNumberValue", "number": 2.5, "field": {"id": "F_est"}},
            {"__typename": "ProjectV2ItemFieldDateValue", "date": "not a day", "field": {"id": "F_due"}},
            {"__typename": "ProjectV2ItemFieldSingleSelectValue", "optionId": "o1", "iterationId": "i3", "field": {"id": "F_st"}},
            {"__typename": "ProjectV2ItemFieldIterationValue", "iterationId": "i3", "field": {"id": "F_sp"}},
            {"__typename": "ProjectV2ItemFieldIterationValue", "iterationId": "c1", "field": {"id": "F_open"}}
         ]}},
        {"id": "PVTI_2", "project": {"id": "PVT_2", "number": 9, "title": "Ops", "fields": {"nodes": [
            {"__typename": "ProjectV2Field", "id": "F_due2", "name": "Due", "dataType": "DATE"}]}},
         "fieldValues": {"nodes": [
            {"__typename": "ProjectV2ItemFieldDateValue", "date": "2025-02-03", "field": {"id": "F_due2"}}]}}
    ]}}})";
    // The query is compared by its length, its lines and its ending, so an edit to it fails here
    // until the numbers are brought along on purpose.
    EXPECT_EQ(projectitems::query.size(), 1342);
    EXPECT_EQ(projectitems::query.split(u'\n').size(), 37);
    EXPECT_FALSE(projectitems::query.endsWith(u'\n'));
    const json::Document document = json::parse(data);
    const QList<ProjectItem> items = projectitems::readProjectItems(document.root());
    // However odd its fields and values, the first item itself is still read.
    ASSERT_EQ(items.size(), 2);
    const ProjectItem &roadmap = items.at(0);
    EXPECT_EQ(roadmap.id, QStringLiteral("PVTI_1"));
    EXPECT_EQ(roadmap.projectID, QStringLiteral("PVT_1"));
    EXPECT_EQ(roadmap.projectNumber, 4);
    EXPECT_EQ(roadmap.projectTitle, QStringLiteral("Roadmap"));

    // Built-in and unknown data types, a lower-case type, a field without id and one whose option
    // has no name are left out; the rest keep the board's order.
    QStringList names;
    for (const ProjectField &field : roadmap.fields)
        names.append(field.name);
    EXPECT_EQ(names, (QStringList{"Notes", "Estimate", "Due", "Status", "Bare", "Sprint", "Cycle", "Unset"}));
    // Looks a field up by name and returns a copy. ASSERT cannot be used in a lambda that returns
    // a value, so an unknown name is reported as a failure and an empty field is handed back.
    const auto field = [&roadmap](const char *name) {
        for (const ProjectField &f : roadmap.fields)
            if (f.name == QLatin1String(name))
                return f;
        ADD_FAILURE() << name;
        return ProjectField{};
    };
    // Puts an option into one string that a mismatch prints clearly, with "-" for no start:
    // "i3=Now@2024-03-01" or "i2=Second@-".
    const auto optionsOf = [](const ProjectField &f) {
        QStringList out;
        for (const ProjectFieldOption &o : f.options)
            out.append(o.id + u'=' + o.name + u'@' + (o.start ? o.start->toString(Qt::ISODate) : QStringLiteral("-")));
        return out;
    };

    struct Row
    {
        const char *field;
        ProjectField::Kind kind;
        QStringList options;
        std::optional<ProjectFieldValue> value;
    };
    // Open iterations come first and completed ones after them, each as sent and not sorted by
    // date. An iteration without a start date is kept here, where readBoard drops its whole field.
    // Of two values for Notes the later stands, "not a day" gives Due none, and Status takes the
    // option id although an iteration id was sent beside it.
    const Row rows[] = {
        {"Notes", ProjectField::Kind::Text, {}, ProjectFieldValue::text(QStringLiteral("second"))},
        {"Estimate", ProjectField::Kind::Number, {}, ProjectFieldValue::number(2.5)},
        {"Due", ProjectField::Kind::Date, {}, std::nullopt},
        {"Status", ProjectField::Kind::SingleSelect, {"o2=Todo@-", "o1=Done@-"}, ProjectFieldValue::option(QStringLiteral("o1"))},
        {"Bare", ProjectField::Kind::SingleSelect, {}, std::nullopt},
        {"Sprint", ProjectField::Kind::Iteration,
         {"i4=Later@2024-04-01", "i3=Now@2024-03-01", "i1=First@2024-01-01", "i2=Second@-", "i0=Odd@-"},
         ProjectFieldValue::option(QStringLiteral("i3"))},
        {"Cycle", ProjectField::Kind::Iteration, {"c1=One@2024-05-06"}, ProjectFieldValue::option(QStringLiteral("c1"))},
        {"Unset", ProjectField::Kind::Iteration, {}, std::nullopt},
    };
    for (const Row &row : rows) {
        const ProjectField f = field(row.field);
        EXPECT_EQ(f.kind, row.kind) << row.field;
        EXPECT_EQ(optionsOf(f), row.options) << row.field;
        EXPECT_EQ(f.value, row.value) << row.field;
    }
    // The field's id is what a write is addressed to, so it has to survive the reading.
    EXPECT_EQ(field("Status").id, QStringLiteral("F_st"));

    ASSERT_EQ(items.at(1).fields.size(), 1);
    EXPECT_EQ(items.at(1).fields.first().value, ProjectFieldValue::date(QDate(2025, 2, 3)));
}

// Tells apart two kinds of reply: one that has no items, which is fine, and one with an item that
// cannot be read, which must not pass for a shorter list.
TEST(IssueBoardsReadTest, NoIssueMeansNoBoardsAndAnUnreadableItemFailsTheReply)
{
    // Parses and reads in one go. The document ends with the call, so the result must not point
    // into it.
    const auto read = [](const char *data) {
        const json::Document document = json::parse(QByteArray(data));
        return projectitems::readProjectItems(document.root());
    };
    // No node, no items under it, a null in their place or an empty list: all of these mean an
    // issue on no board.
    for (const char *empty : {R"({"node": null})", R"({})", R"({"node": {}})", R"({"node": {"projectItems": null}})",
                              R"({"node": {"projectItems": {"nodes": []}}})"})
        EXPECT_TRUE(read(empty).isEmpty()) << empty;
    // An item that is null, one without a project, and one whose list of field values is missing.
    // Each makes the whole read throw, unlike an odd field, which only drops itself.
    for (const char *bad : {R"({"node": {"projectItems": {"nodes": [null]}}})",
                            R"({"node": {"projectItems": {"nodes": [{"id": "PVTI_1", "project": null, "fieldValues": {"nodes": []}}]}}})",
                            R"({"node": {"projectItems": {"nodes": [{"id": "PVTI_1", "project": {"id": "P", "number": 1, "title": "T", "fields": {"nodes": []}}}]}}})"})
        EXPECT_THROW(read(bad), json::DecodeError) << bad;
}

// The types are compared and kept in sets, so equality and hash have to agree and must leave out
// no part.
TEST(IssueBoardsReadTest, OptionsValuesAndBoardsCompareByEveryPart)
{
    // Same id and name, but one has no start date. That alone makes them different.
    const ProjectFieldOption plain{QStringLiteral("i1"), QStringLiteral("Sprint"), std::nullopt};
    const ProjectFieldOption started{QStringLiteral("i1"), QStringLiteral("Sprint"), QDate(2024, 3, 1)};
    EXPECT_NE(plain, started);
    EXPECT_EQ(started, (ProjectFieldOption{QStringLiteral("i1"), QStringLiteral("Sprint"), QDate(2024, 3, 1)}));
    // Three entries with one repeated: the set keeps two.
    EXPECT_EQ(QSet<ProjectFieldOption>({plain, started, plain}).size(), 2);

    // The same string as a text and as an option id are different values; the kind is part of the
    // comparison.
    EXPECT_NE(ProjectFieldValue::text(QStringLiteral("o1")), ProjectFieldValue::option(QStringLiteral("o1")));
    EXPECT_EQ(ProjectFieldValue::number(1.5), ProjectFieldValue::number(1.5));
    EXPECT_EQ(ProjectFieldValue::date(QDate(2025, 2, 3)), ProjectFieldValue::date(QDate::fromString(QStringLiteral("2025-02-03"), Qt::ISODate)));

    const OrgProject board{QStringLiteral("PVT_1"), 4, QStringLiteral("Roadmap")};
    // The title counts too: two boards with the same id and number but different titles are both
    // kept.
    EXPECT_EQ(QSet<OrgProject>({board, board, OrgProject{QStringLiteral("PVT_1"), 4, QStringLiteral("Other")}}).size(), 2);
    // A key the type does not know is passed over, and the result equals the board built by hand.
    const json::Document extra = json::parse(QByteArray(R"({"id": "PVT_1", "number": 4, "title": "Roadmap", "url": "x"})"));
    EXPECT_EQ(extra.root().as<OrgProject>(), board);
    // A missing title is an error and does not become an empty one.
    const json::Document untitled = json::parse(QByteArray(R"({"id": "PVT_1", "number": 4})"));
    EXPECT_THROW(untitled.root().as<OrgProject>(), json::DecodeError);
}
