// The timeline list's model without widgets: its rows under each option, unfolding as one change
// of one row, opening a person or an item through their roles, and new entries arriving.
#include "issues/TimelineListModel.h"

#include "TimelineEntries.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Options = TimelineListModel::Options;

// Reads each title through the default role, Qt::DisplayRole, as a view would, so the tests
// compare what is shown and not the model's own fields.
QStringList titles(const TimelineListModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row).data().toString());
    return out;
}

// One role's answer for each row, top to bottom. A row that gives no value for the role reads as
// false, since an invalid QVariant turns into false.
QList<bool> column(const TimelineListModel &model, int role)
{
    QList<bool> out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.index(row).data(role).toBool());
    return out;
}

// Records the four signals that tell a view what happened, so a test can tell a full reset from
// rows coming, going or changing in place.
class Spies
{
public:
    // Counting starts here: what the model did before the spies were made is not seen.
    explicit Spies(TimelineListModel &model)
        : resets(&model, &QAbstractItemModel::modelReset)
        , removed(&model, &QAbstractItemModel::rowsRemoved)
        , inserted(&model, &QAbstractItemModel::rowsInserted)
        , changed(&model, &QAbstractItemModel::dataChanged)
    {
    }

    // Forgets the signals so far but stays connected, so the next counts start from zero.
    void clear()
    {
        resets.clear();
        removed.clear();
        inserted.clear();
        changed.clear();
    }

    QSignalSpy resets;
    QSignalSpy removed;
    QSignalSpy inserted;
    QSignalSpy changed;
};

} // namespace

// Both cases have the same five rows: pull request opened, issue opened, run of three commits,
// review, lone commit. The options change a row's title and whether its commits are listed or can
// be folded, not the number of rows.
TEST(TimelineListModel, RowsFollowTheOptions)
{
    const QString run = QStringLiteral("Fix the timeout");
    // The three lists run parallel to the rows: entry 2 of each is the run of commits, entry 4 the
    // lone commit.
    struct Case
    {
        const char *name;
        Options options;
        QStringList titles;
        // Expected answers to the Unfolded role. With every commit shown, rows 2 and 4 are both
        // listed though neither offers a fold.
        QList<bool> listed;
        QList<bool> foldable;
    };
    const Case cases[] = {
        {"every commit shown", {true, true}, {run, "Issue 1", run, run, run}, {false, false, true, false, true},
         {false, false, false, false, false}},
        // A lone commit is titled by its message; the run of three offers its fold.
        {"commits folded", {false, false}, {run, "Issue 1", run, run, "Lone"}, {false, false, false, false, false},
         {false, false, true, false, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimelineListModel model(timelineEntries(), c.options);
        // Checks the model's consistency now and again whenever it signals a change; in Fatal mode
        // a breach ends the program instead of failing one expectation.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Asserted, not expected: the row numbers used below mean something only when all five
        // rows are there.
        ASSERT_EQ(model.rowCount(), 5);
        EXPECT_EQ(titles(model), c.titles);
        EXPECT_EQ(column(model, timelineroles::Unfolded), c.listed);
        EXPECT_EQ(column(model, timelineroles::Foldable), c.foldable);
        const TimelineRow *commits = model.rowAt(model.index(2));
        ASSERT_NE(commits, nullptr);
        EXPECT_EQ(commits->item.kind, StandupItem::Kind::Commits);
        // The row's time and the kind's words stand apart; the detail starts with the reference.
        EXPECT_EQ(commits->label, QStringLiteral("3 commits"));
        EXPECT_TRUE(commits->detail.startsWith(QStringLiteral("api#7 · to "))) << commits->detail.toStdString();
        EXPECT_FALSE(commits->detail.contains(timelineTimeText(commits->item.at))) << commits->detail.toStdString();
        EXPECT_EQ(model.index(1).data(timelineroles::Person).toString(), QStringLiteral("mara"));
        EXPECT_EQ(model.index(1).data(Qt::ToolTipRole).toString(), QStringLiteral("mara"));
        EXPECT_EQ(model.index(0).data(timelineroles::Link).toUrl(), QUrl(QStringLiteral("https://github.com/acme/api/pull/7")));
        // The role gives the same string as the entry's identity(), which is also what unfolded()
        // holds.
        EXPECT_EQ(model.index(0).data(timelineroles::Identity).toString(), model.items().at(0).identity());
    }
}

// Folding is a plain write to the Unfolded role. A reset would make a view drop its selection and
// open editors, so the commits have to appear inside their row, with a single dataChanged.
TEST(TimelineListModel, UnfoldingIsOneChangeOfItsRowNeverAReset)
{
    // With the first option false the commits start out folded, which leaves the run something to
    // unfold.
    TimelineListModel model(timelineEntries(), {false, true});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    Spies spies(model);
    // A plain QModelIndex is good only while rows neither move nor reset. It can be read again
    // after each write because the test also shows that no such change happens.
    const QModelIndex run = model.index(2);
    // The editable flag marks the row that offers a fold; the pull request's row has none.
    EXPECT_TRUE(model.flags(run).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model.flags(model.index(0)).testFlag(Qt::ItemIsEditable));

    ASSERT_TRUE(model.setData(run, true, timelineroles::Unfolded));
    EXPECT_EQ(spies.resets.count(), 0);
    EXPECT_EQ(spies.inserted.count() + spies.removed.count(), 0);
    ASSERT_EQ(spies.changed.count(), 1);
    // The first two arguments of dataChanged are the top left and bottom right index; both at row
    // 2 means the neighbouring rows are not announced.
    EXPECT_EQ(spies.changed.at(0).at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(spies.changed.at(0).at(1).value<QModelIndex>().row(), 2);
    EXPECT_TRUE(run.data(timelineroles::Unfolded).toBool());
    EXPECT_TRUE(model.unfolded().contains(model.items().at(2).identity()));

    // Asking for what is already shown, or a fold where none is offered, changes nothing.
    spies.clear();
    EXPECT_FALSE(model.setData(run, true, timelineroles::Unfolded));
    EXPECT_FALSE(model.setData(model.index(4), true, timelineroles::Unfolded));
    EXPECT_EQ(spies.changed.count(), 0);

    // Exactly one signal since the clear: the two refused writes added none, and folding again
    // accounts for this one.
    ASSERT_TRUE(model.setData(run, false, timelineroles::Unfolded));
    EXPECT_EQ(spies.changed.count(), 1);
    EXPECT_FALSE(run.data(timelineroles::Unfolded).toBool());
    EXPECT_TRUE(model.unfolded().isEmpty());
    EXPECT_EQ(spies.resets.count(), 0);
}

// Here setData is a request, not an edit: the written true is only a trigger, and the signal
// carries the row's own login or its row number. The return value tells whether there was
// something to open.
TEST(TimelineListModel, WritingThePersonOrTheLinkAsksForItToBeOpened)
{
    QList<StandupItem> items = timelineEntries();
    // Someone GitHub no longer knows: a name without a login.
    items[3].person = Person{QString(), QStringLiteral("ghost"), std::nullopt};
    // Every commit is listed, which the writes to the Commit role further down depend on.
    TimelineListModel model(items, {true, true});
    QSignalSpy people(&model, &TimelineListModel::personOpened);
    QSignalSpy links(&model, &TimelineListModel::subjectOpened);

    EXPECT_TRUE(model.setData(model.index(1), true, timelineroles::Person));
    EXPECT_TRUE(model.setData(model.index(0), true, timelineroles::Link));
    // Without a login nobody can be opened, so the write is refused, yet the tooltip still falls
    // back to the name.
    EXPECT_FALSE(model.setData(model.index(3), true, timelineroles::Person));
    EXPECT_EQ(model.index(3).data(Qt::ToolTipRole).toString(), QStringLiteral("ghost"));
    EXPECT_FALSE(model.setData(model.index(0), true, Qt::DisplayRole));
    ASSERT_EQ(people.count(), 1);
    EXPECT_EQ(people.at(0).at(0).toString(), QStringLiteral("mara"));
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toInt(), 0);

    // A listed commit is opened by its position in the row; one out of range, or a row whose
    // commits are not listed, opens nothing.
    QSignalSpy commits(&model, &TimelineListModel::commitOpened);
    // The written value is the commit's place counted from 0, so 1 is "Second" and the run accepts
    // 0 to 2. The signal then carries row 2 and place 1.
    EXPECT_TRUE(model.setData(model.index(2), 1, timelineroles::Commit));
    EXPECT_FALSE(model.setData(model.index(2), 3, timelineroles::Commit));
    EXPECT_FALSE(model.setData(model.index(2), -1, timelineroles::Commit));
    EXPECT_FALSE(model.setData(model.index(0), 0, timelineroles::Commit));
    TimelineListModel folded(timelineEntries(), {false, true});
    QSignalSpy none(&folded, &TimelineListModel::commitOpened);
    EXPECT_FALSE(folded.setData(folded.index(2), 0, timelineroles::Commit));
    EXPECT_EQ(none.count(), 0);
    ASSERT_EQ(commits.count(), 1);
    EXPECT_EQ(commits.at(0).at(0).toInt(), 2);
    EXPECT_EQ(commits.at(0).at(1).toInt(), 1);
}

// Setting a new list is told as the difference from the old one, and the unfolded state belongs to
// an entry's identity, not to its row number.
TEST(TimelineListModel, NewEntriesAreInsertedAndTheUnfoldedStayUnfolded)
{
    QList<StandupItem> items = timelineEntries();
    const StandupItem last = items.takeLast();
    TimelineListModel model(items, {false, true});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(model.setData(model.index(2), true, timelineroles::Unfolded));
    // Made after the unfolding, so that its dataChanged does not spoil the count of zero expected
    // below.
    Spies spies(model);

    items.append(last);
    model.setItems(items);
    EXPECT_EQ(spies.resets.count(), 0);
    EXPECT_EQ(spies.removed.count(), 0);
    ASSERT_EQ(spies.inserted.count(), 1);
    // The second argument of rowsInserted is the first new row: the four old entries hold rows 0
    // to 3, so the lone commit arrives at 4.
    EXPECT_EQ(spies.inserted.at(0).at(1).toInt(), 4);
    EXPECT_EQ(spies.changed.count(), 0);
    EXPECT_TRUE(model.index(2).data(timelineroles::Unfolded).toBool());

    // Dropping the first entry moves the run from row 2 to row 1. State kept by row number would
    // now show the review as unfolded.
    items.removeAt(0);
    model.setItems(items);
    EXPECT_EQ(spies.removed.count(), 1);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_TRUE(model.index(1).data(timelineroles::Unfolded).toBool());
    EXPECT_EQ(spies.resets.count(), 0);
}

TEST(TimelineWords, EachKindsLabelSymbolAndNotes)
{
    auto pull = std::make_shared<WorkLogPullRequest>();
    pull->id = QStringLiteral("PR_7");
    pull->number = 7;
    pull->title = QStringLiteral("Fix the timeout");
    pull->repo = QStringLiteral("acme/api");
    pull->author = QStringLiteral("ola");
    // The draft flag and the closing issue are both set, so the notes below show which kind
    // mentions which: an opened pull request says "draft", a merged one "closes api#3".
    pull->isDraft = true;
    pull->closingIssues = {LinkedItem{QStringLiteral("I_3"), 3, QStringLiteral("Timeouts"), LazyUrl(), QStringLiteral("acme/api"),
                                      QStringLiteral("OPEN")}};
    const StandupItem::Subject subject = StandupItem::Subject::of(std::shared_ptr<const WorkLogPullRequest>(pull));
    const auto review = [&](const QString &state) {
        StandupItem item{utc(2025, 3, 2, 9), StandupItem::Kind::Review, subject, {}, {}, WorkLogReview{utc(2025, 3, 2, 9), QStringLiteral("kim"), state}, {}};
        return item;
    };
    // The order matters: entries 4 (the commit) and 6 (the opened pull request) are picked by
    // position after the loop, so a new case belongs at the end.
    const struct
    {
        StandupItem item;
        QString label;
        QString symbol;
        QString toolTip;
        // The four review states share slot 1; a pull request closed without merging has no slot
        // at all.
        std::optional<int> slot;
    } cases[] = {
        {review(QStringLiteral("APPROVED")), QStringLiteral("Approved"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("Approved"), 1},
        {review(QStringLiteral("CHANGES_REQUESTED")), QStringLiteral("Requested changes"), QStringLiteral("exclamationmark.bubble.fill"), QStringLiteral("Requested changes"), 1},
        {review(QStringLiteral("DISMISSED")), QStringLiteral("Review dismissed"), QStringLiteral("text.bubble.fill"), QStringLiteral("Commented"), 1},
        {review(QStringLiteral("COMMENTED")), QStringLiteral("Commented"), QStringLiteral("text.bubble.fill"), QStringLiteral("Commented"), 1},
        {StandupItem{utc(2025, 3, 2, 9), StandupItem::Kind::Commits, subject, {}, {WorkLogCommit{utc(2025, 3, 2, 9), {}, 4, 1, {}, QStringLiteral("One"), {}}}, {}, {}},
         QStringLiteral("Committed"), QStringLiteral("smallcircle.filled.circle"), QStringLiteral("Commits"), 0},
        {StandupItem{utc(2025, 3, 2, 9), StandupItem::Kind::Moved, subject, {}, {}, {}, QStringLiteral("In review")}, QStringLiteral("To In review"),
         QStringLiteral("arrow.right.circle.fill"), QStringLiteral("Issue moved on the board"), 4},
        {StandupItem{utc(2025, 3, 2, 9), StandupItem::Kind::Opened, subject, {}, {}, {}, {}}, QStringLiteral("Opened"), QStringLiteral("arrow.triangle.pull"), QStringLiteral("PR opened"), 2},
        {StandupItem{utc(2025, 3, 2, 9), StandupItem::Kind::Closed, subject, {}, {}, {}, {}}, QStringLiteral("Closed"), QStringLiteral("xmark.circle"),
         QStringLiteral("PR closed without merging"), std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.item.label(), c.label);
        EXPECT_EQ(c.item.kindSymbol(), c.symbol) << c.label.toStdString();
        EXPECT_EQ(c.item.kindToolTip(), c.toolTip) << c.label.toStdString();
        EXPECT_EQ(c.item.kindColorSlot(), c.slot) << c.label.toStdString();
    }

    // The detail: the reference and the notes; the words, the time and the lines stand apart.
    const StandupItem lone = cases[4].item;
    // The flag leaves out the subject's title: false gives "on Fix the timeout" after the
    // reference, true the reference alone. "acme/api" and 7 shorten to "api#7".
    EXPECT_EQ(timelineDetail(lone, false), QStringLiteral("api#7 · on Fix the timeout"));
    EXPECT_EQ(timelineDetail(lone, true), QStringLiteral("api#7"));
    StandupItem merged = cases[6].item;
    merged.kind = StandupItem::Kind::Merged;
    EXPECT_EQ(merged.detailNotes(false), QStringList{QStringLiteral("closes api#3")});
    EXPECT_EQ(cases[6].item.detailNotes(false), QStringList{QStringLiteral("draft")});
    // The count is grouped as the default locale does it, so the expected text is built with
    // QLocale and holds wherever the test runs.
    EXPECT_EQ(linesText(1204, 3), QStringLiteral("+") + QLocale().toString(1204) + QStringLiteral(" -3"));
}

TEST(TimelineWords, AnOpenedPullRequestsBadgeKeepsEachReviewersLastVerdict)
{
    auto pull = std::make_shared<WorkLogPullRequest>();
    pull->id = QStringLiteral("PR_7");
    pull->repo = QStringLiteral("acme/api");
    pull->author = QStringLiteral("ola");
    const auto at = [](int hour) { return utc(2025, 3, 2, hour); };
    // The subject shares the pull request with the test instead of copying it, so reviews added to
    // it later show in this same entry.
    StandupItem opened{at(8), StandupItem::Kind::Opened, StandupItem::Subject::of(std::shared_ptr<const WorkLogPullRequest>(pull)), {}, {}, {}, {}};
    EXPECT_EQ(opened.reviewBadge(), std::nullopt) << "no reviews, no badge";

    // kim approved, then asked for changes; the author's own approval never counts.
    pull->reviews = {WorkLogReview{at(9), QStringLiteral("kim"), QStringLiteral("APPROVED")},
                     WorkLogReview{at(10), QStringLiteral("ola"), QStringLiteral("APPROVED")},
                     WorkLogReview{at(11), QStringLiteral("kim"), QStringLiteral("CHANGES_REQUESTED")}};
    // Of the three reviews one verdict is left: the author's at 10 is skipped, and kim's request
    // at 11 replaces the approval at 9.
    std::optional<StandupItem::ReviewBadge> badge = opened.reviewBadge();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->changesRequested);
    EXPECT_EQ(badge->text, QStringLiteral("Changes requested by @kim"));
    EXPECT_TRUE(badge->toolTip.startsWith(QStringLiteral("Changes requested:\n@kim, ")));

    // kim comes round; with three approvals the first reviewer is named and the rest counted.
    pull->reviews += {WorkLogReview{at(12), QStringLiteral("kim"), QStringLiteral("APPROVED")},
                      WorkLogReview{at(13), QStringLiteral("ana"), QStringLiteral("APPROVED")},
                      WorkLogReview{at(14), QStringLiteral("bo"), QStringLiteral("COMMENTED")},
                      WorkLogReview{at(15), QStringLiteral("cy"), QStringLiteral("APPROVED")}};
    // Asked for anew, since the earlier badge is a value that does not follow the reviews. kim's
    // approval at 12 lifts the request, bo's comment is no verdict, and kim, ana and cy make "@kim
    // and 2 more". The time is that of the latest approval, cy's at 15, not of the reviewer named.
    badge = opened.reviewBadge();
    ASSERT_TRUE(badge);
    EXPECT_FALSE(badge->changesRequested);
    EXPECT_EQ(badge->text, QStringLiteral("Approved by @kim and 2 more ") + timelineTimeText(at(15)));
    EXPECT_EQ(badge->symbol, QStringLiteral("checkmark.seal.fill"));
}
