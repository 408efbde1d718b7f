// The issues on no board (or not on one board): the candidates, the texts of the list, and the
// selection with its rules.
#include "workload/OffBoardModel.h"

#include "issues/IssueListFixture.h"
#include "issues/KeptIssueIndex.h"
#include "support/QtPrinters.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Tests the off-board list's model without a page, from issue records put in the store through to
// the texts, rows and selection it reports. Each test stores issues, builds a model over the
// shared stores and then changes one input at a time: filters, board, hidden issues, preferences
// or selection. The model has to follow changes in the stores by itself, so tests often change a
// store and read the same model again. The last two tests cover cost: how often candidates are
// computed, and a history large enough to be indexed away from the main thread.
IssueRecord onBoard(IssueRecord record, qint64 number, const QString &title)
{
    record.projectFields.append(IssueProjectFields{number, title, {}});
    return record;
}

// Keeps the order of the records, so comparing its result checks the sorting as well as the
// content.
QStringList idsOf(const QList<const IssueRecord *> &records)
{
    QStringList ids;
    for (const IssueRecord *record : records)
        ids.append(record->id);
    return ids;
}

class OffBoardTest : public IssueListFixture
{
protected:
    // With no team given, issues are not narrowed by assignee. The boards are read from m_boards
    // on each call of the lambda, which captures the fixture and so must not outlive it.
    std::unique_ptr<OffBoardModel> model(std::optional<QSet<QString>> team = std::nullopt)
    {
        return std::make_unique<OffBoardModel>(m_issues, m_hidden, m_preferences, acme, std::move(team), std::nullopt,
                                               [this](const QString &) { return m_boards; });
    }

    // A and C are open and on no board, B is on Triage (3), E on Roadmap (5), and D is closed and
    // on no board. Only A and C therefore pass the default filters. A and D are the ones assigned
    // to ana.
    void setDefaultIssues()
    {
        setIssues({record(QStringLiteral("A"), 1, 5, {QStringLiteral("ana")}, {QStringLiteral("bug")}),
                   onBoard(record(QStringLiteral("B"), 2, 6), 3, QStringLiteral("Triage")),
                   record(QStringLiteral("C"), 3, 7),
                   closed(record(QStringLiteral("D"), 4, 1, {QStringLiteral("ana"), QStringLiteral("zed")}), 2),
                   onBoard(record(QStringLiteral("E"), 5, 8), 5, QStringLiteral("Roadmap"))});
    }

    // Tests pick boards by position: at(0) is Triage, number 3, and at(1) is Roadmap, number 5.
    QList<OrgBoard> m_boards{{QStringLiteral("PVT_3"), 3, QStringLiteral("Triage")},
                             {QStringLiteral("PVT_5"), 5, QStringLiteral("Roadmap")}};
};

TEST_F(OffBoardTest, WithoutAHistoryTheListIsLoading)
{
    // No issues are stored first: a missing history is a different state from an empty one and
    // reads as loading.
    auto list = model();
    EXPECT_EQ(list->headerText(), QStringLiteral("0 issues not on any board"));
    EXPECT_EQ(list->emptyText(), QStringLiteral("Loading issues."));
    IssueFilters filters = list->filters();
    filters.state = IssueFilters::State::Closed;
    list->setFilters(filters);
    // The closed state alone does not bring up the footer; there has to be a history too.
    EXPECT_TRUE(list->footerText().isEmpty());
    EXPECT_FALSE(list->failed());

    // A failed first sync says why, rather than loading for ever; a history ends it.
    QSignalSpy summary(list.get(), &OffBoardModel::summaryChanged);
    m_issues.setError(acme, QStringLiteral("Network error: Connection refused"));
    EXPECT_GE(summary.size(), 1);
    EXPECT_TRUE(list->failed());
    EXPECT_EQ(list->emptyText(), QStringLiteral("Network error: Connection refused"));
    // An empty history still counts as one: it clears the failure, and the text now speaks of
    // closed issues because that filter is still set.
    setIssues({});
    EXPECT_FALSE(list->failed());
    EXPECT_EQ(list->emptyText(), QStringLiteral("Nothing here: every closed issue is on a board."));
}

// The assignee menu leads with "Me" once the signed-in user is known, counted over the
// candidates, and loses it again without one.
TEST_F(OffBoardTest, TheAssigneeMenuLeadsWithTheSignedInUser)
{
    setDefaultIssues();
    auto list = model();
    // Asks the model again on each call, so the same lambda shows the menu before and after the
    // user changes.
    const auto leading = [&list] {
        QStringList shown;
        for (const FilterOption &option : list->options(IssueFilters::Key::Assignee).leading)
            shown.append(option.title + u' ' + QString::number(option.count));
        return shown;
    };
    // Counted over the candidates C and A only: A has an assignee and C has none. D is assigned to
    // ana too but is closed, so it adds nothing.
    EXPECT_EQ(leading(), QStringList({QStringLiteral("Anyone Assigned 1"), QStringLiteral("Unassigned 1")}));

    list->setMe(QStringLiteral("ana"));
    EXPECT_EQ(leading(),
              QStringList({QStringLiteral("Me 1"), QStringLiteral("Anyone Assigned 1"), QStringLiteral("Unassigned 1")}));
    EXPECT_TRUE(list->options(IssueFilters::Key::Assignee).others.isEmpty()) << "the user is not listed twice";

    list->setMe(std::nullopt);
    EXPECT_EQ(leading(), QStringList({QStringLiteral("Anyone Assigned 1"), QStringLiteral("Unassigned 1")}));
}

TEST_F(OffBoardTest, CandidatesByStateBoardTeamAndHiddenNewestFirst)
{
    setDefaultIssues();
    auto list = model();
    // Checks the model's signals and indexes on every change made below; in this mode it logs a
    // breach as a warning and does not fail the test.
    QAbstractItemModelTester tester(list.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(idsOf(list->shown()), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
    EXPECT_EQ(list->headerText(), QStringLiteral("2 issues not on any board"));
    EXPECT_TRUE(list->footerText().isEmpty());

    // Not on Roadmap: B on Triage only is listed, and says where it is.
    list->setBoard(5);
    EXPECT_EQ(idsOf(list->shown()), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
    // Row 1 is B, between C and A.
    EXPECT_EQ(list->rows().at(1).detailSuffix, QStringLiteral(" · on Triage"));
    EXPECT_EQ(list->headerText(), QStringLiteral("3 issues not on Roadmap"));

    // All states: closed by closing date, open by opening date, latest first.
    IssueFilters filters = list->filters();
    filters.state = IssueFilters::State::All;
    list->setFilters(filters);
    EXPECT_EQ(idsOf(list->shown()),
              (QStringList{QStringLiteral("D"), QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_TRUE(list->footerText().startsWith(QStringLiteral("Closed issues since ")));

    // Nothing is set on the list here or for the preference below; it has to pick up both changes
    // from the stores.
    m_hidden.toggle(QStringLiteral("C"));
    EXPECT_FALSE(idsOf(list->shown()).contains(QStringLiteral("C")));
    m_preferences.setValue(QStringLiteral("showHidden"), true);
    EXPECT_TRUE(idsOf(list->shown()).contains(QStringLiteral("C")));

    // A board missing from the list is named by its number.
    list->setBoard(9);
    // No issue is on board 9, the state is still All and hidden issues are shown, so all five
    // count.
    EXPECT_EQ(list->headerText(), QStringLiteral("5 issues not on project 9"));

    // A new model starts with its own filters, so it is given the All state again. C has no
    // assignee and drops out; D stays although it is also assigned to zed, who is not in the team.
    auto team = model(QSet<QString>{QStringLiteral("ana")});
    team->setFilters(filters);
    EXPECT_EQ(idsOf(team->shown()), (QStringList{QStringLiteral("D"), QStringLiteral("A")}));
}

TEST_F(OffBoardTest, TheEmptyLineSaysWhyNothingShows)
{
    setIssues({onBoard(record(QStringLiteral("A"), 1, 5), 5, QStringLiteral("Roadmap"))});
    auto list = model();
    EXPECT_EQ(list->emptyText(), QStringLiteral("Nothing here: every open issue is on a board."));
    IssueFilters filters = list->filters();
    filters.state = IssueFilters::State::All;
    list->setFilters(filters);
    EXPECT_EQ(list->emptyText(), QStringLiteral("Nothing here: every issue is on a board."));
    filters.state = IssueFilters::State::Open;
    list->setFilters(filters);
    list->setBoard(5);
    EXPECT_EQ(list->emptyText(), QStringLiteral("Nothing here: every open issue is on Roadmap."));
    list->setBoard(std::nullopt);
    // With A on no board there is a candidate, so the empty list is now the search's doing and the
    // text says so instead of "Nothing here".
    setIssues({record(QStringLiteral("A"), 1, 5)});
    filters.search = QStringLiteral("nothing like it");
    list->setFilters(filters);
    EXPECT_EQ(list->emptyText(), QStringLiteral("No issues match."));
}

TEST_F(OffBoardTest, SelectionRules)
{
    setIssues({record(QStringLiteral("A"), 1, 5), record(QStringLiteral("B"), 2, 6), record(QStringLiteral("C"), 3, 7)});
    auto list = model();
    QSignalSpy selection(list.get(), &OffBoardModel::selectionChanged);
    list->setSelection({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Every listed row is already selected, so there is nothing left to select.
    EXPECT_FALSE(list->canSelectAll());
    EXPECT_EQ(offboard::selectedText(list->selectedIssues().size()), QStringLiteral("3 selected"));
    EXPECT_EQ(offboard::addMenuLabel(3), QStringLiteral("Add 3 to Board"));
    EXPECT_EQ(offboard::addMenuLabel(1), QStringLiteral("Add to Board"));

    // A menu on a selected row acts on the whole selection; on another row on that row alone; off
    // the rows on nothing.
    EXPECT_EQ(idsOf(list->menuIssues(QStringLiteral("B"))).size(), 3);
    list->setSelection({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_EQ(idsOf(list->menuIssues(QStringLiteral("C"))), QStringList{QStringLiteral("C")});
    EXPECT_TRUE(list->menuIssues(std::nullopt).isEmpty());

    // The search hides B: it stays selected but counts nowhere, and is never added.
    IssueFilters filters = list->filters();
    filters.search = QStringLiteral("Issue 1");
    list->setFilters(filters);
    EXPECT_EQ(list->selection().size(), 2);
    EXPECT_EQ(idsOf(list->selectedIssues()), QStringList{QStringLiteral("A")});
    EXPECT_EQ(idsOf(list->menuIssues(QStringLiteral("A"))), QStringList{QStringLiteral("A")});
    // The request is built from selectedIssues(), which leaves out hidden rows, and not from
    // selection(), which still holds B.
    const offboard::AddRequest request = offboard::startAdding(m_boards.at(1), list->selectedIssues());
    ASSERT_EQ(request.issues.size(), 1);
    EXPECT_EQ(request.issues.first().id, QStringLiteral("A"));
    EXPECT_EQ(request.title(), QStringLiteral("Add 1 issue to Roadmap?"));
    EXPECT_EQ(request.action(), QStringLiteral("Add Issue"));
    // Select All drops the hidden B.
    EXPECT_FALSE(list->canSelectAll());
    list->setSelection({QStringLiteral("B")});
    // The count of selected ids would mislead here: one is selected and one row is listed, but
    // they are different issues, so Select All still has work to do.
    EXPECT_TRUE(list->canSelectAll());
    list->selectAll();
    EXPECT_EQ(list->selection(), QSet<QString>{QStringLiteral("A")});

    // Typing keeps the selection; another state or board empties it.
    filters.search = QStringLiteral("Issue");
    list->setFilters(filters);
    // The wider search lists B again, yet it stays unselected because Select All replaced the
    // selection and did not add to it.
    EXPECT_EQ(list->selection().size(), 1);
    filters.state = IssueFilters::State::Closed;
    list->setFilters(filters);
    EXPECT_TRUE(list->selection().isEmpty());
    list->setSelection({QStringLiteral("A")});
    list->setBoard(3);
    EXPECT_TRUE(list->selection().isEmpty());
    // A lower bound, so an extra signal does not fail the test.
    EXPECT_GE(selection.size(), 6);
}

TEST_F(OffBoardTest, IssuesAlreadyOnTheBoardAreLeftOutOfTheAdd)
{
    const IssueRecord on = onBoard(record(QStringLiteral("A"), 1, 5), 5, QStringLiteral("Roadmap"));
    const IssueRecord off = record(QStringLiteral("B"), 2, 6);
    // A is already on Roadmap, which leaves an empty request. Its title and action still have to
    // read properly, with the plural for 0.
    const offboard::AddRequest none = offboard::startAdding(m_boards.at(1), {&on});
    EXPECT_TRUE(none.issues.isEmpty());
    EXPECT_EQ(none.title(), QStringLiteral("Add 0 issues to Roadmap?"));
    EXPECT_EQ(none.action(), QStringLiteral("Add 0 Issues"));
    // Being on another board does not count: A is on Roadmap but not on Triage, so both issues are
    // added.
    const offboard::AddRequest two = offboard::startAdding(m_boards.at(0), {&on, &off});
    EXPECT_EQ(two.title(), QStringLiteral("Add 2 issues to Triage?"));
    EXPECT_EQ(two.action(), QStringLiteral("Add 2 Issues"));
}

TEST_F(OffBoardTest, CandidatesAreWorkedOutOncePerChangeOfTheirInputs)
{
    setDefaultIssues();
    auto list = model();
    // A baseline taken after construction, so the test does not depend on how many computations
    // building the model takes.
    const int computed = list->candidateComputations();
    IssueFilters filters = list->filters();
    filters.search = QStringLiteral("Issue");
    list->setFilters(filters);
    filters.labels = {QStringLiteral("bug")};
    list->setFilters(filters);
    list->setSelection({QStringLiteral("A")});
    // Search, labels and selection work on the candidates already found, so none of the three may
    // compute them again.
    EXPECT_EQ(list->candidateComputations(), computed);
    EXPECT_EQ(idsOf(list->shown()), QStringList{QStringLiteral("A")});
    m_issues.addToProject(acme, QStringLiteral("A"), 5, QStringLiteral("Roadmap"));
    EXPECT_EQ(list->candidateComputations(), computed + 1);
    // C is still a candidate, but the "bug" label filter hides it; A, the only issue with that
    // label, has just gone onto a board.
    EXPECT_TRUE(list->shown().isEmpty());
}

// A large history is indexed on a worker: the list loads meanwhile, then shows every issue and
// narrows it from the index; a history the store drops empties the list at once.
TEST_F(OffBoardTest, ALargeHistoryIsListedOnceItsIndexIsBuiltOnAWorker)
{
    // Just above the size up to which the index is built inline, so this history goes to the
    // worker.
    const int count = int(KeptIssueIndex::indexInline) + 5;
    QList<IssueRecord> records;
    // Odd numbers stay off the boards and even ones go on Roadmap. The last argument of record()
    // runs from 1 to 28: i = 27 gives 28 and i = 28 gives 1.
    for (int i = 1; i <= count; ++i)
        records.append(i % 2 ? record(QStringLiteral("I_%1").arg(i), i, 1 + i % 28)
                             : onBoard(record(QStringLiteral("I_%1").arg(i), i, 1 + i % 28), 5, QStringLiteral("Roadmap")));
    setIssues(records);
    auto list = model();
    QAbstractItemModelTester tester(list.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
    // Read before any events are processed, so the worker's result cannot have arrived yet.
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(list->emptyText(), QStringLiteral("Loading issues.")) << "nothing is indexed yet";

    // The odd numbers from 1 to count: a count of 5 would give 3 (1, 3 and 5).
    const int offBoard = (count + 1) / 2;
    // Waiting runs the event loop, which lets the finished index reach the model; it gives up
    // after 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowCount() == offBoard; }, 20000));
    EXPECT_EQ(list->headerText(), QStringLiteral("%1 issues not on any board").arg(offBoard));
    EXPECT_TRUE(list->emptyText().isEmpty());
    IssueFilters filters = list->filters();
    // 3001 is odd and so off every board; the test relies on count being at least that large.
    filters.search = QStringLiteral("#3001");
    list->setFilters(filters);
    EXPECT_EQ(idsOf(list->shown()), QStringList{QStringLiteral("I_3001")});

    m_issues.removeAll();
    // No waiting this time: dropping the history must not go through the worker.
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(list->emptyText(), QStringLiteral("Loading issues."));
}

} // namespace
