// The writes of a board's structure against the simulated GitHub: each read back from the board,
// refusals and payloads that confirm nothing as failures, a gateway failure tried again.
#include "boardtools/FieldMutations.h"

#include "boards/BoardModel.h"
#include "boards/BoardQueries.h"
#include "boards/BoardWrites.h"
#include "github/APIError.h"
#include "SimTest.h"
#include "support/QtPrinters.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Registered while static objects are initialised, so it is in place before the tests are run.
// GoogleTest takes ownership of the environment and deletes it; the variable is there just to make
// the call happen.
[[maybe_unused]] const auto *const g_environment = testing::AddGlobalTestEnvironment(new GitHubSimEnvironment);

class FieldMutationsTest : public SimTest
{
protected:
    GitHubAPI api() const { return GitHubAPI(m_token); }

    // Reads the board anew on each call, so the tests judge a write by what was stored and not by
    // its reply. It throws because a fatal GoogleTest assertion can't be used in a function that
    // returns a value.
    Board board()
    {
        auto read = async::runToCompletion(boardqueries::fetchBoard(api(), QStringLiteral("acme"), OwnerKind::Organisation, 1));
        if (!read)
            throw std::runtime_error("no board");
        return *read;
    }

    static QStringList optionNames(const BoardField &field)
    {
        QStringList names;
        for (const BoardOption &option : field.options)
            names.append(option.name);
        return names;
    }
};

TEST_F(FieldMutationsTest, CreatedFieldsAreOnTheBoard)
{
    const QString project = board().id;
    struct Case
    {
        QString name;
        QString type;
        QStringList options;
    };
    // The last case puts quotes, a slash and an umlaut into both the field's name, sent as a
    // variable, and its options, written as literals. Both ways must bring the text back
    // unchanged.
    const QList<Case> cases{{QStringLiteral("Effort"), QStringLiteral("NUMBER"), {}},
                            {QStringLiteral("Due"), QStringLiteral("DATE"), {}},
                            {QStringLiteral("Area \"core\"/ops"), QStringLiteral("SINGLE_SELECT"), {QStringLiteral("UI/UX"), QStringLiteral("Prüfung \"Q\"")}}};
    for (const Case &c : cases) {
        QList<FieldOptionInput> options;
        for (const QString &name : c.options)
            options.append({std::nullopt, name, QStringLiteral("BLUE"), QStringLiteral("d")});
        async::runToCompletion(boardfields::createProjectField(api(), project, c.name, c.type, options));
        // Kept in a variable because the pointer from field() is used over several statements.
        const Board after = board();
        const BoardField *field = after.field(c.name);
        ASSERT_NE(field, nullptr) << c.name.toStdString();
        EXPECT_EQ(field->dataType, c.type);
        EXPECT_EQ(optionNames(*field), c.options);
    }
}

TEST_F(FieldMutationsTest, AnUpdateRenamesAndReplacesTheOptions)
{
    const Board before = board();
    const BoardField *status = before.field(u"Status");
    ASSERT_NE(status, nullptr);
    // The id is the one handle that survives the rename; a lookup by "Status" would fail after the
    // first write.
    const QString id = status->id;

    // No option list is passed, so the three-way check that follows is about the new name and the
    // options staying as they were.
    async::runToCompletion(boardfields::updateProjectField(api(), id, QStringLiteral("Stage"), std::nullopt));
    EXPECT_EQ(board().fieldById(id)->name, u"Stage");
    EXPECT_EQ(optionNames(*board().fieldById(id)), optionNames(*status));

    // The list replaces the old one as a whole: options not in it are gone afterwards. The first
    // entry carries the id of an existing option with a new name, the second has none and is new.
    // The name is not passed this time and must still be Stage.
    const QList<FieldOptionInput> options{{status->options.first().id, QStringLiteral("Queued"), QStringLiteral("GRAY"), QString()},
                                          {std::nullopt, QStringLiteral("Shipped"), QStringLiteral("GREEN"), QStringLiteral("Live")}};
    async::runToCompletion(boardfields::updateProjectField(api(), id, std::nullopt, options));
    const Board after = board();
    const BoardField *updated = after.fieldById(id);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(optionNames(*updated), (QStringList{QStringLiteral("Queued"), QStringLiteral("Shipped")}));
    EXPECT_EQ(updated->options.at(1).color, u"GREEN");
    EXPECT_EQ(updated->options.at(1).description, u"Live");
    EXPECT_EQ(updated->name, u"Stage");
}

TEST_F(FieldMutationsTest, ADeletedFieldIsGone)
{
    const Board before = board();
    // The loop runs on to the end, so the last text field is taken. The pointer leads into the
    // board read before the delete, which is why its id can still be used afterwards.
    const BoardField *text = nullptr;
    for (const BoardField &field : before.boardFields)
        if (field.dataType == u"TEXT")
            text = &field;
    ASSERT_NE(text, nullptr);
    async::runToCompletion(boardfields::deleteProjectField(api(), text->id));
    EXPECT_EQ(board().fieldById(text->id), nullptr);
}

TEST_F(FieldMutationsTest, RefusalsAndEmptyPayloadsFail)
{
    const Board before = board();
    const QString status = before.field(u"Status")->id;
    // Held as functions rather than as tasks, because each write is started twice: once against a
    // refusal and once against an empty reply.
    const QList<std::pair<QString, std::function<QCoro::Task<>()>>> writes{
        {QStringLiteral("createProjectV2Field"),
         [&] { return boardfields::createProjectField(api(), before.id, QStringLiteral("Notes"), QStringLiteral("TEXT"), {}); }},
        {QStringLiteral("updateProjectV2Field"),
         [&] { return boardfields::updateProjectField(api(), status, QStringLiteral("Renamed"), std::nullopt); }},
        {QStringLiteral("deleteProjectV2Field"), [&] { return boardfields::deleteProjectField(api(), status); }},
    };
    for (const auto &[name, write] : writes) {
        ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("refuse"), name}}));
        // Caught by hand so that the message can be checked as well as the type. An exception of
        // another type leaves the test and fails it.
        try {
            async::runToCompletion(write());
            ADD_FAILURE() << "a refused write passed: " << name.toStdString();
        } catch (const APIError &error) {
            EXPECT_EQ(error.message(), u"Resource not accessible by integration") << name.toStdString();
        }
        // Each write must meet just its own fault, so the last one is removed before the next is
        // added.
        m_sim.clearFaults();
    }
    // Read after all three refusals: no Notes field was added, and Status was neither renamed nor
    // deleted.
    const Board after = board();
    EXPECT_EQ(after.boardFields.size(), before.boardFields.size());
    ASSERT_NE(after.fieldById(status), nullptr);
    EXPECT_EQ(after.fieldById(status)->name, u"Status");
    // A reply whose data names no payload is no confirmation.
    for (const auto &[name, write] : writes) {
        ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("reply"), QStringLiteral("dataNull")}}));
        EXPECT_ANY_THROW(async::runToCompletion(write())) << name.toStdString();
        m_sim.clearFaults();
    }
}

TEST_F(FieldMutationsTest, AGatewayFailureIsTriedAgain)
{
    // This read has to come before the fault is set, or it would use up the one failure meant for
    // the write.
    const Board before = board();
    // The log already holds the read above. Counting from here leaves just the requests of the
    // write.
    const qsizetype from = m_sim.requestLog().size();
    ASSERT_TRUE(m_sim.addFault(QJsonObject{{QStringLiteral("status"), 503}, {QStringLiteral("count"), 1}}));
    const QString status = before.field(u"Status")->id;
    async::runToCompletion(boardfields::updateProjectField(api(), status, QStringLiteral("Stage"), std::nullopt));
    // Two requests: the one answered with 503 and the one that went through. The count is taken
    // before the board is read again, which would add to the log.
    EXPECT_EQ(m_sim.requestLog(from, QStringLiteral("path"), QStringLiteral("/graphql")).size(), 2);
    EXPECT_EQ(board().fieldById(status)->name, u"Stage");
}

} // namespace
