// A document body cut into foldable sections, heading texts without their marks, and where a
// relative link to another document leads.
#include "harness/HarnessSections.h"

#include <gtest/gtest.h>

namespace {

TEST(HarnessSections, SplitsAtTopHeadingsOutsideFences)
{
    struct Case
    {
        const char *name;
        QString markdown;
        QList<HarnessDocumentSection> sections;
    };
    // The first value of an expected section is its position from 0, so a first heading gets 0
    // without opening text and 1 after it. Headings of one or two marks split the text, while
    // deeper ones, and a mark with no space after it, stay in the body. A lone rule before the
    // first heading makes no opening section.
    const std::vector<Case> cases{
        {"empty", QString(), {}},
        {"opening text only", u"Hello\n\nthere"_qs, {{0, std::nullopt, u"Hello\n\nthere"_qs}}},
        {"headings", u"Intro\n# One\nA\n## Two\n### Deeper\nB\n#NoSpace"_qs,
         {{0, std::nullopt, u"Intro"_qs}, {1, u"One"_qs, u"A"_qs}, {2, u"Two"_qs, u"### Deeper\nB\n#NoSpace"_qs}}},
        {"a title with an empty body is kept", u"# Empty\n\n# Next\nx"_qs, {{0, u"Empty"_qs, QString()}, {1, u"Next"_qs, u"x"_qs}}},
        {"a rule under a heading is dropped, a later one kept", u"---\n# A\n\n---\ntext\n---\nmore"_qs,
         {{0, u"A"_qs, u"text\n---\nmore"_qs}}},
        {"fences keep their headings", u"# Code\n```\n# not a heading\n```\nafter"_qs,
         {{0, u"Code"_qs, u"```\n# not a heading\n```\nafter"_qs}}},
        {"indented heading, marks stripped", u"  ## **Bold** `code` [link](http://x)  \nx"_qs, {{0, u"Bold code link"_qs, u"x"_qs}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(harnesssections::split(c.markdown), c.sections);
    }
}

TEST(HarnessSections, RelativeDocumentLinks)
{
    struct Case
    {
        QString document;
        QString link;
        std::optional<QString> path;
    };
    // A link is resolved from the folder of its document, or from the root when it starts with a
    // slash. A repository prefix is carried over to the result. From plans/a.md one step up
    // reaches the root, so ../../ climbs out of the harness and gives no path.
    const std::vector<Case> cases{
        {u"plans/a.md"_qs, u"b.md"_qs, u"plans/b.md"_qs},
        {u"plans/a.md"_qs, u"../requirements/r.md"_qs, u"requirements/r.md"_qs},
        {u"plans/a.md"_qs, u"./x/../c.md"_qs, u"plans/c.md"_qs},
        {u"plans/a.md"_qs, u"/findings/f.md"_qs, u"findings/f.md"_qs},
        {u"acme/other:plans/a.md"_qs, u"../skills/s.md"_qs, u"acme/other:skills/s.md"_qs},
        {u"plans/a.md"_qs, u"../../etc/passwd.md"_qs, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_EQ(harnesssections::linkedDocumentPath(c.document, c.link), c.path);
    }
}

} // namespace
