/*
 * Parses short Markdown strings with markdown::parseInline and compares the runs it returns with
 * hand-written lists. The rows of one table become separate named tests: small helpers build the
 * expected runs, the parameterized body parses the row's input, and a mismatch prints both lists
 * in readable form. A last test carries the runs on through markdown::plainText and checks the
 * joined text.
 */
#include "ui/MarkdownInline.h"

#include <gtest/gtest.h>

namespace {

// A run from its text and a style written as letters: s strong, e emphasis, x struck, c code.
InlineRun run(const QString &t, const char *style = "", const QString &address = {})
{
    InlineRun r;
    r.text = t;
    // Each letter is looked up on its own, so order does not matter and letters combine: "se"
    // gives a strong, emphasized run with the other two flags false. Unknown letters are ignored.
    const std::string st(style);
    r.strong = st.find('s') != std::string::npos;
    r.emphasis = st.find('e') != std::string::npos;
    r.strikethrough = st.find('x') != std::string::npos;
    r.code = st.find('c') != std::string::npos;
    r.link = address;
    return r;
}
InlineRun plain(const QString &t)
{
    return run(t);
}
InlineRun strong(const QString &t)
{
    return run(t, "s");
}
InlineRun em(const QString &t)
{
    return run(t, "e");
}
InlineRun strike(const QString &t)
{
    return run(t, "x");
}
InlineRun code(const QString &t)
{
    return run(t, "c");
}
InlineRun link(const QString &t, const QString &address)
{
    return run(t, "", address);
}

// Formats runs for the failure message. A strong "b" linked to u prints as {"b" strong link=u},
// and an empty list gives an empty string.
std::string describe(const QList<InlineRun> &runs)
{
    std::string out;
    for (const InlineRun &r : runs) {
        out += "{\"" + r.text.toStdString() + "\"";
        if (r.strong)
            out += " strong";
        if (r.emphasis)
            out += " em";
        if (r.strikethrough)
            out += " strike";
        if (r.code)
            out += " code";
        if (!r.link.isEmpty())
            out += " link=" + r.link.toStdString();
        out += "} ";
    }
    return out;
}

struct InlineCase
{
    // Doubles as the suffix of the test's name, so GoogleTest requires it to be unique in the
    // table and made of letters, digits and underscores.
    const char *name;
    QString input;
    QList<InlineRun> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InlineCase. Failures then show the row's name instead of a dump of the struct.
void PrintTo(const InlineCase &c, std::ostream *os)
{
    *os << c.name;
}

class InlineParsing : public testing::TestWithParam<InlineCase>
{
};

TEST_P(InlineParsing, GivesTheExpectedRuns)
{
    const QList<InlineRun> actual = markdown::parseInline(GetParam().input);
    EXPECT_EQ(actual, GetParam().expected)
        << "got      " << describe(actual) << "\nexpected " << describe(GetParam().expected);
}

// Neighbouring text of one style is expected as a single run, even where marks failed to pair.
// Styles add up when nested: "*a **b** c*" gives three runs, the middle one strong and emphasized.
// In "***a**" the closing pair uses two of the three asterisks and the third stays as text in
// front.
const QList<InlineCase> kInlineCases = {
    { "plain", u"just text"_qs, { plain(u"just text"_qs) } },
    { "line_feeds_and_spaces_kept", u"a  b\nc"_qs, { plain(u"a  b\nc"_qs) } },
    { "strong_and_em", u"**b** and *i* and _u_"_qs,
        { strong(u"b"_qs), plain(u" and "_qs), em(u"i"_qs), plain(u" and "_qs), em(u"u"_qs) } },
    { "strong_underscores", u"__b__"_qs, { strong(u"b"_qs) } },
    { "strong_em", u"***x***"_qs, { run(u"x"_qs, "se") } },
    { "nested", u"*a **b** c*"_qs, { em(u"a "_qs), run(u"b"_qs, "se"), em(u" c"_qs) } },
    { "strikethrough", u"~~gone~~ ~also~"_qs, { strike(u"gone"_qs), plain(u" "_qs), strike(u"also"_qs) } },
    { "unmatched_marks_stay", u"2 * 3 * 4 and a*"_qs, { plain(u"2 * 3 * 4 and a*"_qs) } },
    { "snake_case_stays", u"snake_case_name"_qs, { plain(u"snake_case_name"_qs) } },
    { "leftover_opener", u"***a**"_qs, { plain(u"*"_qs), strong(u"a"_qs) } },
    { "code_span", u"use `a*b*c` here"_qs, { plain(u"use "_qs), code(u"a*b*c"_qs), plain(u" here"_qs) } },
    { "code_span_with_tag_shown_literally", u"`<b>x</b>`"_qs, { code(u"<b>x</b>"_qs) } },
    { "double_backquote_span", u"`` a`b ``"_qs, { code(u"a`b"_qs) } },
    { "bold_markers_inside_code", u"`**x**`"_qs, { code(u"**x**"_qs) } },
    { "unclosed_code_span", u"a `b"_qs, { plain(u"a `b"_qs) } },
    { "escapes", u"\\*not em\\* \\_ \\q"_qs, { plain(u"*not em* _ \\q"_qs) } },
    { "link", u"see [the page](https://x.io/a) now"_qs,
        { plain(u"see "_qs), link(u"the page"_qs, u"https://x.io/a"_qs), plain(u" now"_qs) } },
    { "link_with_title_and_parens", u"[w](https://x.io/a_(b) \"T\")"_qs,
        { link(u"w"_qs, u"https://x.io/a_(b)"_qs) } },
    { "emphasis_inside_link", u"[**t** x](u)"_qs, { run(u"t"_qs, "s", u"u"_qs), link(u" x"_qs, u"u"_qs) } },
    { "link_inside_emphasis", u"*[a](u)*"_qs, { run(u"a"_qs, "e", u"u"_qs) } },
    { "brackets_without_address", u"[x] done [y]"_qs, { plain(u"[x] done [y]"_qs) } },
    { "empty_address_is_no_link", u"[x]()"_qs, { plain(u"x"_qs) } },
    { "autolink", u"<https://x.io>"_qs, { link(u"https://x.io"_qs, u"https://x.io"_qs) } },
    { "email_autolink", u"<me@x.io>"_qs, { link(u"me@x.io"_qs, u"mailto:me@x.io"_qs) } },
    { "lone_angle", u"a < b"_qs, { plain(u"a < b"_qs) } },
};

// Yields names such as Markdown/InlineParsing.GivesTheExpectedRuns/nested, which can be picked out
// with a test filter.
INSTANTIATE_TEST_SUITE_P(Markdown, InlineParsing, testing::ValuesIn(kInlineCases),
    [](const testing::TestParamInfo<InlineCase> &p) { return std::string(p.param.name); });

TEST(MarkdownInline, PlainTextIsWhatAReaderSees)
{
    // The marks and the address u vanish, while the spaces between the pieces remain.
    EXPECT_EQ(markdown::plainText(markdown::parseInline(u"**a** [b](u) `c`"_qs)), u"a b c"_qs);
}

} // namespace
