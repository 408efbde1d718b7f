/*
 * Pins the text passed between the shell scripts that ask git for changes and the parsers that
 * read the answers. statusScript pairs with parseStatus for the list of changed files, and
 * diffCommand with parseDiff for one file's diff. Neither git nor a shell runs here: scripts are
 * compared as strings and parsers get hand-written output, so a change to one half of a pair has
 * to be matched in the other.
 */
#include "sessions/SessionChangesRecords.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace sessionchanges;
using Kind = DiffLine::Kind;
using Status = ChangedFile::Status;

namespace {

// Builds script output in readable form: a caret stands for the byte 0x1e that opens a record, and
// each entry ends in a line feed. No test path may hold a caret, since it would be replaced too.
QString records(std::initializer_list<const char *> lines)
{
    QString text;
    for (const char *line : lines)
        text += QString::fromUtf8(line).replace(u'^', QChar(0x1e)) + u'\n';
    return text;
}

} // namespace

TEST(StatusScript, LinesOfTheBranchAndUncommittedReports)
{
    // The first argument goes into the cd line as given, so the caller has to quote it. Nineteen
    // pieces ending in exit 0 also mean that no line feed follows the last line.
    const QStringList branch = statusScript(QStringLiteral("\"$HOME\"/'w'"), false, false).split(u'\n');
    ASSERT_EQ(branch.size(), 19);
    EXPECT_EQ(branch[0], u"export GIT_OPTIONAL_LOCKS=0");
    // A folder that is gone ends the script with success and no output, which parseStatus reads as
    // no worktrees.
    EXPECT_EQ(branch[1], u"cd \"$HOME\"/'w' 2>/dev/null || exit 0");
    EXPECT_EQ(branch[5], u"  if base=$(g merge-base HEAD origin/HEAD); then label=$(g rev-parse --abbrev-ref origin/HEAD); else base=HEAD; label=; fi");
    EXPECT_EQ(branch[17], u"[ -e .git ] && report .");
    EXPECT_EQ(branch[18], u"exit 0");
    const QStringList harness = statusScript(QStringLiteral("'/h'"), true, true).split(u'\n');
    EXPECT_EQ(harness[5], u"  base=HEAD; label=");
    // ${d%/} drops the slash the glob leaves, so api/ is reported as api. The parentheses keep
    // each cd in a subshell, so the next folder is again looked up from the root.
    EXPECT_EQ(harness[17], u"for d in */; do d=${d%/}; [ -e \"$d/.git\" ] && (cd \"$d\" && report \"$d\"); done");
}

TEST(ParseStatus, AWorktreeWithEveryKindOfFile)
{
    // Records are joined by path: both.c is in staged, status and numstat, while image.png is in
    // numstat alone and still has to appear, as modified.
    const QString output = records({"^worktree\t.", "^base\tabc123\torigin/main", "^push\t2", "^staged", "both.c",
                                    "^status", "M\tboth.c", "A\tsrc/new.h", "D\tgone.txt", "T\ttyped", "^numstat",
                                    "3\t1\tboth.c", "5\t0\tsrc/new.h", "0\t9\tgone.txt", "-\t-\timage.png", "1\t1\ttyped",
                                    "^untracked", "0\tempty.txt", "-\tblob.bin", "12\tfile10", "4\tfile9"});
    const QList<WorktreeChanges> worktrees = parseStatus(output, QStringLiteral("~/Dovrin/api.worktrees/42-fix"), false);
    ASSERT_EQ(worktrees.size(), 1);
    const WorktreeChanges &tree = worktrees[0];
    EXPECT_EQ(tree.path, u"~/Dovrin/api.worktrees/42-fix");
    EXPECT_EQ(tree.name, u"42-fix");
    EXPECT_EQ(tree.base, u"abc123");
    EXPECT_EQ(tree.baseLabel, u"origin/main");
    EXPECT_EQ(tree.unpushed, 2);
    EXPECT_TRUE(tree.hasUpstream);
    const QString w = tree.path;
    // All files are sorted together by path with digits compared as numbers, so file9 comes before
    // file10. A dash leaves both counts unset, whereas empty.txt has a real 0; an untracked file's
    // line count goes into added.
    const QList<ChangedFile> expected{
        {w, QStringLiteral("blob.bin"), Status::untracked, std::nullopt, std::nullopt, false},
        {w, QStringLiteral("both.c"), Status::modified, 3, 1, true},
        {w, QStringLiteral("empty.txt"), Status::untracked, 0, 0, false},
        {w, QStringLiteral("file9"), Status::untracked, 4, 0, false},
        {w, QStringLiteral("file10"), Status::untracked, 12, 0, false},
        {w, QStringLiteral("gone.txt"), Status::deleted, 0, 9, false},
        {w, QStringLiteral("image.png"), Status::modified, std::nullopt, std::nullopt, false},
        {w, QStringLiteral("src/new.h"), Status::added, 5, 0, false},
        {w, QStringLiteral("typed"), Status::modified, 1, 1, false},
    };
    QStringList paths, expectedPaths;
    for (const ChangedFile &file : tree.files)
        paths.append(file.path);
    for (const ChangedFile &file : expected)
        expectedPaths.append(file.path);
    ASSERT_EQ(paths, expectedPaths);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(tree.files[i].status, expected[i].status) << paths[i].toStdString();
        EXPECT_EQ(tree.files[i].added, expected[i].added) << paths[i].toStdString();
        EXPECT_EQ(tree.files[i].removed, expected[i].removed) << paths[i].toStdString();
        EXPECT_EQ(tree.files[i].isStaged, expected[i].isStaged) << paths[i].toStdString();
        EXPECT_EQ(tree.files[i].worktree, expected[i].worktree) << paths[i].toStdString();
    }
}

TEST(ParseStatus, BasesUpstreamsAndHarnessCheckouts)
{
    struct Case
    {
        const char *name;
        QString output;
        QString baseLabel;
        std::optional<int> unpushed;
        bool hasUpstream;
    };
    // An empty label is read by its base: HEAD gives the last commit, another commit the default
    // branch. A push count of 0 still means an upstream; a dash or a missing value means none.
    const QList<Case> cases{
        {"no origin/HEAD", records({"^worktree\tapi", "^base\tHEAD\t", "^push\t-"}), QStringLiteral("the last commit"), std::nullopt, false},
        {"base without a name", records({"^worktree\tapi", "^base\tdeadbeef\t", "^push\t0"}), QStringLiteral("the default branch"), 0, true},
        {"no base record", records({"^worktree\tapi", "^push"}), QStringLiteral("the last commit"), std::nullopt, false},
    };
    for (const Case &c : cases) {
        const QList<WorktreeChanges> trees = parseStatus(c.output, QStringLiteral("/h/.worktrees/b"), true);
        ASSERT_EQ(trees.size(), 1) << c.name;
        EXPECT_EQ(trees[0].path, u"/h/.worktrees/b/api") << c.name;
        EXPECT_EQ(trees[0].name, u"api") << c.name;
        EXPECT_EQ(trees[0].baseLabel, c.baseLabel) << c.name;
        EXPECT_EQ(trees[0].unpushed, c.unpushed) << c.name;
        EXPECT_EQ(trees[0].hasUpstream, c.hasUpstream) << c.name;
    }
    const QList<WorktreeChanges> two = parseStatus(records({"^worktree\tapi", "^numstat", "1\t1\ta", "^worktree\tweb", "^push\t1"}),
                                                   QStringLiteral("/h"), true);
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0].files.size(), 1);
    EXPECT_EQ(two[0].files[0].worktree, u"/h/api");
    EXPECT_TRUE(two[1].files.isEmpty());
    EXPECT_EQ(two[1].unpushed, 1);
    EXPECT_FALSE(two[0].hasUpstream) << "the second worktree's push record is its own";

    EXPECT_TRUE(parseStatus(QString(), QStringLiteral("/h"), false).isEmpty());
    // A worktree with an empty folder name is dropped, along with the numstat line that follows
    // it.
    EXPECT_TRUE(parseStatus(records({"^worktree\t", "^numstat", "1\t1\ta"}), QStringLiteral("/h"), false).isEmpty());
}

TEST(ParseDiff, HeaderHunksNumbersAndNotes)
{
    // The first hunk claims 7 and 8 lines but has only four before the note, so the next @@ line
    // has to end it, not the counts.
    const QString text = QStringLiteral("diff --git a/x.c b/x.c\nindex 1..2 100644\n--- a/x.c\n+++ b/x.c\n"
                                        "@@ -12,7 +12,8 @@ int main()\n ctx\n-old\n+new\n+more\n\\ No newline at end of file\n"
                                        "@@ -3 +3 @@\n same\n");
    const ParsedDiff diff = parseDiff(text);
    EXPECT_EQ(diff.header, (QStringList{QStringLiteral("diff --git a/x.c b/x.c"), QStringLiteral("index 1..2 100644"),
                                        QStringLiteral("--- a/x.c"), QStringLiteral("+++ b/x.c")}));
    // Row numbers run from 0 through both hunks, and headings and notes take one too. Starting at
    // 12 on both sides, the context line uses 12 and 12, the removed line old 13, and the added
    // lines new 13 and 14.
    const QList<DiffLine> expected{
        {0, Kind::hunk, QStringLiteral("@@ -12,7 +12,8 @@ int main()"), std::nullopt, std::nullopt},
        {1, Kind::context, QStringLiteral(" ctx"), 12, 12},
        {2, Kind::removed, QStringLiteral("-old"), 13, std::nullopt},
        {3, Kind::added, QStringLiteral("+new"), std::nullopt, 13},
        {4, Kind::added, QStringLiteral("+more"), std::nullopt, 14},
        {5, Kind::note, QStringLiteral("\\ No newline at end of file"), std::nullopt, std::nullopt},
        {6, Kind::hunk, QStringLiteral("@@ -3 +3 @@"), std::nullopt, std::nullopt},
        {7, Kind::context, QStringLiteral(" same"), 3, 3},
    };
    EXPECT_EQ(diff.rows, expected);
}

TEST(ParseDiff, BinaryEmptyAndUntracked)
{
    const ParsedDiff binary = parseDiff(QStringLiteral("diff --git a/p b/p\nindex 1..2\nBinary files a/p and b/p differ\n"));
    ASSERT_EQ(binary.rows.size(), 1);
    EXPECT_EQ(binary.rows[0].kind, Kind::note);
    EXPECT_EQ(binary.rows[0].text, u"Binary files a/p and b/p differ");
    EXPECT_EQ(binary.header.size(), 2);

    EXPECT_EQ(parseDiff(QString()), ParsedDiff{});

    const ParsedDiff untracked = parseDiff(QStringLiteral("diff --git a/n b/n\nnew file mode 100644\n--- /dev/null\n+++ b/n\n@@ -0,0 +1,3 @@\n+a\n+\n+c\n"));
    // The --- and +++ lines stay in the header although they start like removed and added lines.
    ASSERT_EQ(untracked.rows.size(), 4);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(untracked.rows[i].kind, Kind::added);
        EXPECT_EQ(untracked.rows[i].newLine, i);
    }
    EXPECT_EQ(untracked.rows[2].text, u"+");
}

TEST(ParseDiff, CutsAt4000RowsAndOnlyThen)
{
    // rows includes the hunk heading, hence the loop from 1: 4000 means one heading and 3999 added
    // lines. A final line feed must not count as one more row.
    const auto diffOf = [](int rows, bool finalLineFeed) {
        QStringList lines{QStringLiteral("@@ -1,1 +1,99999 @@")};
        for (int i = 1; i < rows; ++i)
            lines.append(QStringLiteral("+line"));
        return lines.join(u'\n') + (finalLineFeed ? QStringLiteral("\n") : QString());
    };
    for (const bool lineFeed : {false, true}) {
        const ParsedDiff exact = parseDiff(diffOf(4000, lineFeed));
        EXPECT_EQ(exact.rows.size(), 4000) << lineFeed;
        EXPECT_FALSE(isCutNote(exact.rows.last())) << lineFeed;
    }
    const ParsedDiff big = parseDiff(diffOf(5000, true));
    // Of 5000 rows the first 4000 stay, numbered 0 to 3999, and the note takes number 4000.
    ASSERT_EQ(big.rows.size(), 4001);
    EXPECT_EQ(big.rows.last(), (DiffLine{4000, Kind::note, QStringLiteral("Only the first 4000 lines are shown."), std::nullopt, std::nullopt}));
    EXPECT_TRUE(isCutNote(big.rows.last()));
}

TEST(DiffCommand, TrackedAgainstTheBaseUntrackedAgainstNothing)
{
    ChangedFile file{QStringLiteral("~/w"), QStringLiteral("it's.txt"), Status::modified, 1, 1, false};
    // An apostrophe closes the quote, is escaped, and opens it again. The -- keeps git from
    // reading the path as an option or revision. A missing folder exits 1 here, not 0 as in the
    // status script.
    EXPECT_EQ(diffCommand(file, QStringLiteral("\"$HOME\"/'w'"), QStringLiteral("abc")),
              QStringLiteral("export GIT_OPTIONAL_LOCKS=0\ncd \"$HOME\"/'w' || exit 1\n"
                             "git -c core.quotepath=off --no-pager diff --no-renames 'abc' -- 'it'\\''s.txt'\nexit 0"));
    file.status = Status::untracked;
    // The base HEAD isn't used: against /dev/null each line is an addition. With --no-index git
    // exits 1 when it finds differences, which a closing exit 0 like the one above keeps from
    // looking like a failure.
    EXPECT_EQ(diffCommand(file, QStringLiteral("'/w'"), QStringLiteral("HEAD")).split(u'\n')[2],
              QStringLiteral("git -c core.quotepath=off --no-pager diff --no-index -- /dev/null 'it'\\''s.txt'"));
}
