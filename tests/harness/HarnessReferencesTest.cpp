// Issue references in harness text: which pieces of a line name an issue, how the references of a
// document merge and sort, and how a line's references become issue links for display. The scans
// read any line once, so a hostile line cannot hold the application up.
#include "harness/HarnessReferences.h"

#include <gtest/gtest.h>


namespace {

using harnesstext::findIssueReferences;
using harnesstext::linkIssueReferencesInLine;

// An empty repository stands for a reference that names none, as PRD-4 does.
HarnessReference ref(std::optional<QString> repo, qint64 number, bool subject = false)
{
    return {std::move(repo), number, subject};
}

TEST(HarnessReferences, FindsTheRepositoryFormsThenThePrdForms)
{
    struct Case
    {
        const char *text;
        QList<HarnessReference> expected;
    };
    // Repository forms come first whatever their place in the text, so acme/app#12 precedes PRD-4.
    // PRD is matched in either case but needs a word border on both sides. In a longer path the
    // last two parts before the number sign count, so ab/cd/ef#1 gives cd/ef. A number of twenty
    // digits does not fit in 64 bits and is dropped, not wrapped.
    const Case cases[] = {
        {"see PRD-4 and acme/app#12", {ref(u"acme/app"_qs, 12), ref(std::nullopt, 4)}},
        {"x-acme/app#3", {ref(u"x-acme/app"_qs, 3)}},
        {"acme/app/issues/4", {ref(u"acme/app"_qs, 4)}},
        {"https://github.com/acme/app/pull/7", {ref(u"acme/app"_qs, 7)}},
        {"http://github.com/acme/app/issues/8", {ref(u"acme/app"_qs, 8)}},
        {"xacme/app#12", {ref(u"xacme/app"_qs, 12)}},
        {"owner/name#99999999999999999999", {}},
        {"prd-12 PRD-3x xPRD-5", {ref(std::nullopt, 12)}},
        {"a bare #12 names nothing", {}},
        {"ab/cd/ef#1", {ref(u"cd/ef"_qs, 1)}},
        {"no references here", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(findIssueReferences(QString::fromUtf8(c.text), false), c.expected) << c.text;
    // The second argument is passed on as the subject mark of what is found.
    EXPECT_EQ(findIssueReferences(u"acme/app#1", true), QList{ref(u"acme/app"_qs, 1, true)});
}

TEST(HarnessReferences, MergesByRepositoryAndNumberAndSortsByCodePoint)
{
    // Five references become four: the two for acme/app 12 merge, and the mark of one is enough to
    // make the result a subject. Acme/app stays apart because names are compared by case. No
    // repository sorts first, a capital A before a small one, and 3 before 12 as numbers.
    const QList<HarnessReference> merged = harnesstext::mergedReferences(
        {ref(u"acme/app"_qs, 12), ref(u"acme/app"_qs, 12, true), ref(u"Acme/app"_qs, 12), ref(std::nullopt, 12),
         ref(u"acme/app"_qs, 3)});
    EXPECT_EQ(merged, (QList{ref(std::nullopt, 12), ref(u"Acme/app"_qs, 12), ref(u"acme/app"_qs, 3),
                             ref(u"acme/app"_qs, 12, true)}));
}

TEST(HarnessReferences, TableCellsDropEmptyCells)
{
    EXPECT_EQ(harnesstext::tableCells(u"  | Status |  | Blocked | "), (QStringList{u"Status"_qs, u"Blocked"_qs}));
    // A row has to begin with a bar, after any spaces; text that merely contains one has no cells.
    EXPECT_TRUE(harnesstext::tableCells(u"Status | Blocked").isEmpty());
}

TEST(HarnessReferences, LinesSplitAtEveryNewlineCharacter)
{
    // A carriage return and the newline after it are two breaks, which leaves an empty line
    // between a and b.
    EXPECT_EQ(harnesstext::lines(u"a\r\nb\u2028c"), (QStringList{u"a"_qs, QString(), u"b"_qs, u"c"_qs}));
    EXPECT_EQ(harnesstext::trimmed(u"\u00a0\t x \t"), u"x"_qs);
}

TEST(HarnessReferences, LinksReferencesWithTheDefaultRepository)
{
    const std::optional<QString> app = u"acme/app"_qs;
    // The text as written becomes the label, while the address takes the default repository.
    EXPECT_EQ(linkIssueReferencesInLine(u"Fixes #12 and PRD-3"_qs, app),
              u"Fixes [#12](dovrin-issue://acme/app/12) and [PRD-3](dovrin-issue://acme/app/3)"_qs);
    EXPECT_EQ(linkIssueReferencesInLine(u"code `#4` and [#5](x) stay"_qs, app), u"code `#4` and [#5](x) stay"_qs);
    // Without a default repository a bare number or PRD form has nowhere to lead and stays text; a
    // reference that names its repository is still linked.
    EXPECT_EQ(linkIssueReferencesInLine(u"#12 and PRD-3 and other/lib#3"_qs, std::nullopt),
              u"#12 and PRD-3 and [other/lib#3](dovrin-issue://other/lib/3)"_qs);
    // Left alone: a number sign after a letter, a slash or another number sign, digits that run on
    // into letters, and anything within a web address, bare or in angle brackets.
    for (const char16_t *plain : {u"abc#12", u"a/#12", u"##12", u"#12abc", u"see https://example.com/x#12",
                                  u"<https://example.com/#12>"})
        EXPECT_EQ(linkIssueReferencesInLine(QString::fromUtf16(plain), app), QString::fromUtf16(plain));
    // The digits are copied into the address as they stand, leading zeros included.
    EXPECT_EQ(linkIssueReferencesInLine(u"#007"_qs, app), u"[#007](dovrin-issue://acme/app/007)"_qs);
    // A backtick with no partner opens no code, so the reference after it is linked.
    EXPECT_EQ(linkIssueReferencesInLine(u"unclosed `tick #1"_qs, app), u"unclosed `tick [#1](dovrin-issue://acme/app/1)"_qs);
}

TEST(HarnessReferences, HostileLinesAreReadInOnePass)
{
    // Each of these makes a backtracking expression try every start against the rest of the line.
    const qsizetype n = 200000;
    // Four lines of about 200000 characters, one for each kind of start a scan may follow: a name,
    // a name with a slash, a link's bracket and a code mark. The number sign added below has no
    // digits, so none of them ends in a reference.
    const QString owners = QString(n, u'a');
    const QString repos = QStringLiteral("a/").repeated(n / 2);
    const QString openers = QString(n, u'[') + u']';
    const QString ticks = QString(n, u'`');
    for (const QString &line : {owners, repos, openers, ticks}) {
        EXPECT_TRUE(findIssueReferences(line + u'#', false).isEmpty());
        EXPECT_EQ(linkIssueReferencesInLine(line + u'#', std::nullopt), line + u'#');
    }
    // A reference at the end of such a line is still found.
    EXPECT_EQ(findIssueReferences(owners + QStringLiteral(" acme/app#1"), false), QList{ref(u"acme/app"_qs, 1)});
}

TEST(HarnessReferences, IssueLinksOpenOnlyTheirOwnShape)
{
    // The repository keeps its capitals on the way through. Below, a further path part, a number
    // that is not one and another scheme are each refused.
    const auto link = harnesstext::parseIssueLink(u"dovrin-issue://Acme/app/12"_qs);
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->repo, u"Acme/app"_qs);
    EXPECT_EQ(link->number, 12);
    EXPECT_FALSE(harnesstext::parseIssueLink(u"dovrin-issue://acme/app/12/x"_qs));
    EXPECT_FALSE(harnesstext::parseIssueLink(u"dovrin-issue://acme/app/x"_qs));
    EXPECT_FALSE(harnesstext::parseIssueLink(u"https://acme/app/12"_qs));
}

} // namespace
