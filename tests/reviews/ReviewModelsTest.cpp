// The review page's file list and a file's diff as item models: the general row, open findings'
// counts and tints, and where findings and own comments sit among the rows.

#include "reviews/ReviewModels.h"

#include "sessions/SessionChangesRecords.h"

#include <QColor>

#include <gtest/gtest.h>

namespace {

using Finding = SessionTranscript::Finding;
using reviews::ReviewDiffModel;
using reviews::ReviewFilesModel;

// Without a severity the finding carries none. The last field is left empty as well, so no finding
// built here offers a replacement for the code.
Finding finding(const QString &path, std::optional<int> line, const QString &comment, std::optional<QString> severity = {})
{
    return Finding{path, line, comment, std::move(severity), std::nullopt};
}

// The rows come from parsing the patch text, so a test states its diff the way GitHub sends it,
// and an empty patch gives a file with no rows. The two counts are passed through as given and
// needn't agree with the patch.
ReviewedPullRequest::File file(const QString &path, const QString &patch, const QString &status = QStringLiteral("modified"),
                               int additions = 1, int deletions = 1)
{
    return {path, status, additions, deletions, sessionchanges::parseDiff(patch).rows};
}

TEST(ReviewFiles, TheGeneralRowThenEachFileWithItsOpenFindings)
{
    ReviewedPullRequest pull;
    pull.files = {file(QStringLiteral("src/a.c"), QStringLiteral("@@ -1 +1 @@\n-x\n+y")),
                  file(QStringLiteral("src/b.c"), QStringLiteral("@@ -1 +1 @@\n-x\n+y")),
                  file(QStringLiteral("top.c"), QStringLiteral("@@ -1 +1 @@\n-x\n+y"))};
    // Positions matter here: the draft below dismisses the entries at 4 and 6 by index, so a
    // finding inserted earlier would shift which ones are dismissed.
    const QList<Finding> findings{
        finding(QStringLiteral("src/a.c"), 1, QStringLiteral("nit first"), QStringLiteral("nit")),
        finding(QStringLiteral("src/a.c"), std::nullopt, QStringLiteral("then minor"), QStringLiteral("minor")),
        finding(QStringLiteral("src/b.c"), 1, QStringLiteral("critical first"), QStringLiteral("critical")),
        finding(QStringLiteral("src/b.c"), 1, QStringLiteral("then minor"), QStringLiteral("minor")),
        finding(QStringLiteral("src/A.c"), 1, QStringLiteral("case differs")),
        finding(QStringLiteral("./top.c"), 1, QStringLiteral("dot path")),
        finding(QStringLiteral("top.c"), 1, QStringLiteral("dismissed"), QStringLiteral("blocker")),
    };
    ReviewDraft draft;
    // Dismissing the blocker leaves top.c without an open finding, which brings its badge to 0.
    // The dismissed src/A.c finding matches no file, because paths are compared by case.
    draft.decisions.insert(findings[6].decisionKey(), ReviewDraft::Decision::dismissed());
    draft.decisions.insert(findings[4].decisionKey(), ReviewDraft::Decision::dismissed());
    draft.comments.append({QUuid::createUuid(), QStringLiteral("top.c"), 1, false, QStringLiteral("mine")});

    ReviewFilesModel model;
    // With no pull request there is nothing to list, even though findings are already at hand.
    model.setContent(std::nullopt, findings, draft);
    EXPECT_EQ(model.rowCount(), 0);
    // One general row and three files make four rows. The general row stands for src/A.c and
    // ./top.c, as neither spelling equals a changed file's path.
    model.setContent(pull, findings, draft);
    ASSERT_EQ(model.rowCount(), 4);
    // Dismissed general findings count in the general row.
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("2 not on a changed file"));
    EXPECT_EQ(model.index(0).data(ReviewFilesModel::SelectionRole).toString(), reviews::generalSelection);
    struct Row
    {
        QString title;
        QString folder;
        int badge;
        QColor tint;
        bool own;
    };
    // A minor listed after a nit turns src/a.c yellow, while a minor listed after a critical
    // leaves src/b.c in the secondary tint. The draft's own comment marks only top.c, though that
    // file has no badge.
    const QList<Row> rows{{QStringLiteral("a.c"), QStringLiteral("src"), 2, reviews::color(reviews::Tint::yellow), false},
                          {QStringLiteral("b.c"), QStringLiteral("src"), 2, reviews::color(reviews::Tint::secondary), false},
                          {QStringLiteral("top.c"), QString(), 0, reviews::color(reviews::Tint::secondary), true}};
    // The general row takes row 0, so file i sits at row i + 1.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QModelIndex index = model.index(int(i) + 1);
        EXPECT_EQ(index.data().toString(), rows[i].title);
        EXPECT_EQ(index.data(ReviewFilesModel::FolderRole).toString(), rows[i].folder);
        EXPECT_EQ(index.data(ReviewFilesModel::BadgeCountRole).toInt(), rows[i].badge) << rows[i].title.toStdString();
        // The tint is compared only where a badge is counted; for top.c the colour in the table is
        // a filler.
        if (rows[i].badge > 0) {
            EXPECT_EQ(index.data(ReviewFilesModel::BadgeColorRole).value<QColor>(), rows[i].tint) << rows[i].title.toStdString();
        }
        EXPECT_EQ(index.data(ReviewFilesModel::OwnCommentRole).toBool(), rows[i].own);
    }
    // The row returned counts the general row too: src/b.c is the second file and so row 2.
    EXPECT_EQ(model.rowOf(QStringLiteral("src/b.c")), 2);

    // Without general findings the list starts with the first file.
    model.setContent(pull, {findings[0]}, {});
    // The one finding left is on src/a.c, so no general row is made and the files move up by one.
    EXPECT_EQ(model.index(0).data(ReviewFilesModel::SelectionRole).toString(), QStringLiteral("src/a.c"));
}

TEST(ReviewDiff, PlacesFindingsByNewSideLinesAndCommentsByTheirSide)
{
    // Old 10 removed; new 10 added; 11 context (old 11 too); a note ends nothing here.
    const ReviewedPullRequest::File shown = file(QStringLiteral("src/io.c"), QStringLiteral("@@ -10,2 +10,2 @@\n-old\n+new\n same"));
    const QList<Finding> findings{finding(QStringLiteral("src/io.c"), 11, QStringLiteral("on the context row")),
                                  finding(QStringLiteral("src/io.c"), 12, QStringLiteral("beyond the rows")),
                                  finding(QStringLiteral("src/io.c"), std::nullopt, QStringLiteral("no line")),
                                  finding(QStringLiteral("src/io.c"), 0, QStringLiteral("line zero")),
                                  finding(QStringLiteral("src/io.c"), 10, QStringLiteral("first on 10")),
                                  finding(QStringLiteral("src/io.c"), 10, QStringLiteral("second on 10"))};
    ReviewDraft draft;
    const QUuid onRemoved = QUuid::createUuid();
    const QUuid onContext = QUuid::createUuid();
    const QUuid oldSideOfContext = QUuid::createUuid();
    draft.comments = {{onRemoved, QStringLiteral("src/io.c"), 10, true, QStringLiteral("removed")},
                      {onContext, QStringLiteral("src/io.c"), 11, false, QStringLiteral("context")},
                      {oldSideOfContext, QStringLiteral("src/io.c"), 11, true, QStringLiteral("never shown")},
                      {QUuid::createUuid(), QStringLiteral("src/other.c"), 10, false, QStringLiteral("other file")}};
    ReviewDiffModel model;
    model.setContent(shown, findings, draft);
    using Kind = ReviewDiffModel::ItemKind;
    // An item holds its kind, the diff row it belongs to, an index into the findings and an own
    // comment's id, with -1 or an empty id where one doesn't apply. Unplaced findings come first,
    // and under a row its findings come before its own comments.
    const QList<ReviewDiffModel::Item> expected{
        {Kind::unplacedFinding, -1, 1, {}}, {Kind::unplacedFinding, -1, 2, {}}, {Kind::unplacedFinding, -1, 3, {}},
        {Kind::row, 0, -1, {}},                                        // the hunk
        {Kind::row, 1, -1, {}},          {Kind::ownComment, 1, -1, onRemoved}, // -old
        {Kind::row, 2, -1, {}},          {Kind::rowFinding, 2, 4, {}}, {Kind::rowFinding, 2, 5, {}}, // +new
        {Kind::row, 3, -1, {}},          {Kind::rowFinding, 3, 0, {}}, {Kind::ownComment, 3, -1, onContext}, // context
    };
    EXPECT_EQ(model.items(), expected);
    // Items 0 to 2 are unplaced findings, so item 3 is the hunk heading, which has no line number,
    // and item 4 is -old, numbered from the old side.
    EXPECT_FALSE(model.index(3).data(ReviewDiffModel::GutterRole).isValid());
    EXPECT_EQ(model.index(4).data(ReviewDiffModel::GutterRole).toInt(), 10);

    // A comment made on a context row takes its new-side number; on a removed row its old one.
    const auto made = ReviewDiffModel::commentOn(shown.path, shown.lines[3], QStringLiteral("x"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->line, 11);
    EXPECT_FALSE(made->isOld);
    EXPECT_TRUE(ReviewDiffModel::commentOn(shown.path, shown.lines[1], QStringLiteral("x"))->isOld);
    // A hunk heading has no line on either side, so no comment can be made on it.
    EXPECT_FALSE(ReviewDiffModel::commentOn(shown.path, shown.lines[0], QStringLiteral("x")));

    // Only diff rows are selectable; copying a selection gives their lines in the diff's order,
    // whatever order they were picked in and whatever cards lie between them.
    for (int i = 0; i < model.rowCount(); ++i)
        EXPECT_EQ(bool(model.flags(model.index(i)) & Qt::ItemIsSelectable), expected[i].kind == Kind::row) << i;
    // Items 9, 4 and 6 are the context, removed and added rows; 5 and 0 are cards and add nothing.
    // The result follows the item order 4, 6, 9.
    EXPECT_EQ(model.copiedText({model.index(9), model.index(4), model.index(5), model.index(6), model.index(0)}),
              QStringLiteral("-old\n+new\n same"));
    EXPECT_TRUE(model.copiedText({model.index(0), model.index(7)}).isEmpty()) << "cards copy nothing";
}

TEST(ReviewDiff, AFileWithoutRowsSaysWhy)
{
    struct Case
    {
        QString status;
        int additions;
        int deletions;
        QString text;
    };
    const QString renamed = QStringLiteral("Renamed, with no changes to its contents.");
    const QString noDiff = QStringLiteral("No diff to show: a binary file, or too big for GitHub to send.");
    // The rename message needs both the renamed status and zero counts. A rename with 3 additions
    // and 1 deletion did change its contents, and an added file with zero counts is no rename, so
    // both get the other message.
    for (const Case &c : {Case{QStringLiteral("renamed"), 0, 0, renamed}, Case{QStringLiteral("renamed"), 3, 1, noDiff},
                          Case{QStringLiteral("added"), 0, 0, noDiff}}) {
        const ReviewedPullRequest::File empty = file(QStringLiteral("logo.png"), QString(), c.status, c.additions, c.deletions);
        ReviewDiffModel model;
        model.setContent(empty, {finding(QStringLiteral("logo.png"), 3, QStringLiteral("listed first"))}, {});
        ASSERT_EQ(model.rowCount(), 2);
        EXPECT_EQ(model.items()[0].kind, ReviewDiffModel::ItemKind::unplacedFinding);
        EXPECT_EQ(model.index(1).data().toString(), c.text);
    }
}

} // namespace
