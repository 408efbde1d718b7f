/*
 * Feeds short literal strings to the markdown functions and compares the results with values
 * written out by hand. Two tables drive the bulk of it: each row of kBlockCases goes through parse
 * and each row of kHtmlCases through convertHTML, and a row becomes a test of its own, named by
 * its first field. The line helpers, the folding and the spacing are called directly in plain
 * tests further down. The tests share no changing state, only the constant tables, so they can run
 * alone or in any order.
 */
#include "ui/MarkdownBlocks.h"

#include <gtest/gtest.h>

namespace {

using B = MarkdownBlock;

// Joins the debug strings with commas inside square brackets, so an empty list reads as "[]". It
// is used only in the failure message of the block test, where gtest evaluates it when the
// comparison has failed.
QString describe(const QList<MarkdownBlock> &blocks)
{
    QStringList parts;
    for (const MarkdownBlock &b : blocks)
        parts.append(b.debugString());
    return u'[' + parts.join(QLatin1StringView(", ")) + u']';
}

// One row of the block table. The rows are filled by position, so moving or inserting a field
// means changing the rows too.
struct BlockCase
{
    // Becomes the last part of the gtest name, so it must be unique within its table and made of
    // ASCII letters, digits and underscores. It points at a string literal, which outlives the
    // copies gtest makes of the row.
    const char *name;
    QString source;
    // Passed to parse as its second argument. With true, "one\ntwo" becomes "one two"; with false
    // the line break stays. Two trailing spaces or a trailing backslash keep the break even with
    // true.
    bool reflows;
    // The blocks in source order; an empty list for input that holds nothing but white space.
    QList<MarkdownBlock> expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of BlockCase.
// Without it, a failing test would show its parameter as raw bytes.
void PrintTo(const BlockCase &c, std::ostream *os)
{
    *os << c.name;
}

// Holds no setup of its own; it is there to give TEST_P the type of the parameter.
class BlockParsing : public testing::TestWithParam<BlockCase>
{
};

TEST_P(BlockParsing, GivesTheExpectedBlocks)
{
    const BlockCase &c = GetParam();
    const QList<MarkdownBlock> actual = markdown::parse(c.source, c.reflows);
    // The block lists are compared as a whole, so a wrong count, order, text or level fails the
    // row. Both lists are printed one above the other to make the difference easy to spot.
    EXPECT_EQ(actual, c.expected) << "got      " << describe(actual).toStdString() << "\nexpected "
                                  << describe(c.expected).toStdString();
}

// Some rules are easiest to read from the rows. Two spaces make one indent level and a remainder
// is dropped: two or three give 1, four give 2, and a tab gives 1. A bullet's second value is
// empty without a task box, false for an open box and true for a ticked one. In "\r\n" both
// characters end a line, so an empty line lies between "one" and "two" and they become two
// paragraphs. A details body keeps the line breaks around its removed summary, hence "\n\nbody".
const QList<BlockCase> kBlockCases = {
    // Empty and blank input.
    { "empty", u""_qs, false, {} },
    { "blank_lines_only", u"\n  \n\t\n"_qs, false, {} },

    // Paragraphs and joining.
    { "two_lines_reflowed", u"one\ntwo"_qs, true, { B::paragraph(u"one two"_qs) } },
    { "two_lines_kept", u"one\ntwo"_qs, false, { B::paragraph(u"one\ntwo"_qs) } },
    { "two_spaces_hard_break", u"one  \ntwo"_qs, true, { B::paragraph(u"one\ntwo"_qs) } },
    { "backslash_hard_break", u"one\\\ntwo"_qs, true, { B::paragraph(u"one\ntwo"_qs) } },
    { "reflow_trims_each_line", u"  one \n\ttwo  "_qs, true, { B::paragraph(u"one two"_qs) } },
    { "kept_lines_untrimmed", u"one \n two"_qs, false, { B::paragraph(u"one \n two"_qs) } },
    { "crlf_gives_a_paragraph_per_line", u"one\r\ntwo\r\n"_qs, true,
        { B::paragraph(u"one"_qs), B::paragraph(u"two"_qs) } },
    { "lone_cr_and_unicode_separators_split", u"a\rb\u2028c"_qs, false, { B::paragraph(u"a\nb\nc"_qs) } },
    { "form_feed_splits", u"a\fb"_qs, true, { B::paragraph(u"a b"_qs) } },
    { "block_quote_is_text", u"> quoted"_qs, false, { B::paragraph(u"> quoted"_qs) } },

    // Rules.
    { "three_hyphens", u"---"_qs, false, { B::rule() } },
    { "three_asterisks", u"***"_qs, false, { B::rule() } },
    { "three_underscores", u"___"_qs, false, { B::rule() } },
    { "spaced_hyphens", u"- - -"_qs, false, { B::rule() } },
    { "spaced_asterisks", u"* * *"_qs, false, { B::rule() } },
    { "two_hyphens", u"--"_qs, false, { B::paragraph(u"--"_qs) } },
    { "hyphen_space_hyphen_is_bullet", u"- -"_qs, false, { B::bullet(u"-"_qs) } },
    { "mixed_marks", u"-*-"_qs, false, { B::paragraph(u"-*-"_qs) } },
    { "no_setext_heading", u"Title\n---"_qs, true, { B::paragraph(u"Title"_qs), B::rule() } },
    { "equals_underline_is_text", u"Title\n==="_qs, false, { B::paragraph(u"Title\n==="_qs) } },

    // Headings.
    { "heading_levels", u"# One\n###### Six"_qs, false,
        { B::heading(1, u"One"_qs), B::heading(6, u"Six"_qs) } },
    { "heading_keeps_extra_spaces_and_closing_marks", u"##  Two ##"_qs, false,
        { B::heading(2, u" Two ##"_qs) } },
    { "seven_marks", u"####### Seven"_qs, false, { B::paragraph(u"####### Seven"_qs) } },
    { "marks_without_space", u"#tag"_qs, false, { B::paragraph(u"#tag"_qs) } },
    { "lone_mark", u"#"_qs, false, { B::paragraph(u"#"_qs) } },
    { "heading_ends_paragraph", u"text\n# H"_qs, false,
        { B::paragraph(u"text"_qs), B::heading(1, u"H"_qs) } },

    // Bullets and task boxes.
    { "bullet_markers", u"- a\n* b\n+ c"_qs, false,
        { B::bullet(u"a"_qs), B::bullet(u"b"_qs), B::bullet(u"c"_qs) } },
    { "task_done_lower", u"- [x] done"_qs, false, { B::bullet(u"done"_qs, true) } },
    { "task_done_upper", u"- [X] done"_qs, false, { B::bullet(u"done"_qs, true) } },
    { "task_open", u"- [ ] open"_qs, false, { B::bullet(u"open"_qs, false) } },
    { "empty_box_without_space", u"- [ ]"_qs, false, { B::bullet(u"[ ]"_qs) } },
    { "bullet_indents", u"  - two\n\t- tab\n   - three\n    - four"_qs, false,
        { B::bullet(u"two"_qs, std::nullopt, 1), B::bullet(u"tab"_qs, std::nullopt, 1),
            B::bullet(u"three"_qs, std::nullopt, 1), B::bullet(u"four"_qs, std::nullopt, 2) } },
    { "dash_without_space", u"-a"_qs, false, { B::paragraph(u"-a"_qs) } },

    // Ordered items.
    { "ordered_item", u"1. first"_qs, false, { B::ordered(u"1"_qs, u"first"_qs) } },
    { "two_digit_number", u"12. twelfth"_qs, false, { B::ordered(u"12"_qs, u"twelfth"_qs) } },
    { "parenthesis_is_not_a_list", u"1) first"_qs, false, { B::paragraph(u"1) first"_qs) } },
    { "decimal_is_not_a_list", u"1.5 litres"_qs, false, { B::paragraph(u"1.5 litres"_qs) } },
    { "full_stop_ending_the_line", u"1."_qs, false, { B::paragraph(u"1."_qs) } },
    { "ordered_indent", u"    2. nested"_qs, false, { B::ordered(u"2"_qs, u"nested"_qs, 2) } },

    // Continuation lines of list items.
    { "indented_line_continues_item", u"- item\n  more"_qs, true, { B::bullet(u"item more"_qs) } },
    { "continuation_kept_lines", u"1. item\n  more"_qs, false, { B::ordered(u"1"_qs, u"item\nmore"_qs) } },
    { "continuation_after_blank_line", u"- item\n\n  more"_qs, true, { B::bullet(u"item more"_qs) } },
    { "indented_line_after_heading_is_paragraph", u"# H\n  more"_qs, false,
        { B::heading(1, u"H"_qs), B::paragraph(u"  more"_qs) } },
    { "unindented_line_after_item_is_paragraph", u"- item\nmore"_qs, false,
        { B::bullet(u"item"_qs), B::paragraph(u"more"_qs) } },
    { "indented_first_line_is_paragraph", u"  lead"_qs, false, { B::paragraph(u"  lead"_qs) } },

    // Tables.
    { "table_drops_alignment_row", u"| a | b |\n|---|:-:|\n| 1 | 2 |"_qs, false,
        { B::table({ { u"a"_qs, u"b"_qs }, { u"1"_qs, u"2"_qs } }) } },
    { "table_keeps_empty_cells", u"| a | |\n| | b"_qs, false,
        { B::table({ { u"a"_qs, u""_qs }, { u""_qs, u"b"_qs } }) } },
    { "single_bar_gives_one_empty_cell", u"|"_qs, false, { B::table({ { u""_qs } }) } },
    { "table_ended_by_blank_line", u"| a |\n\n| b |"_qs, false,
        { B::table({ { u"a"_qs } }), B::table({ { u"b"_qs } }) } },
    { "table_ended_by_text", u"| a |\ntext"_qs, false,
        { B::table({ { u"a"_qs } }), B::paragraph(u"text"_qs) } },
    { "table_ends_paragraph", u"text\n| a |"_qs, false,
        { B::paragraph(u"text"_qs), B::table({ { u"a"_qs } }) } },
    { "bar_in_code_span_still_splits", u"| `a|b` | c\\|d |"_qs, false,
        { B::table({ { u"`a"_qs, u"b`"_qs, u"c\\"_qs, u"d"_qs } }) } },

    // Code fences.
    { "fence_drops_language", u"```swift\nlet x = 1\n  indented <b>\n```"_qs, false,
        { B::code(u"let x = 1\n  indented <b>"_qs) } },
    { "fence_with_text_closes", u"```\ncode\n```trailing"_qs, false, { B::code(u"code"_qs) } },
    { "unclosed_fence", u"```\na\nb"_qs, false, { B::code(u"a\nb"_qs) } },
    { "opening_fence_on_last_line", u"text\n```"_qs, false, { B::paragraph(u"text"_qs), B::code(u""_qs) } },
    { "fence_ends_table", u"| a |\n```\nx\n```"_qs, false, { B::table({ { u"a"_qs } }), B::code(u"x"_qs) } },
    { "no_tilde_fence", u"~~~\nx\n~~~"_qs, false, { B::paragraph(u"~~~\nx\n~~~"_qs) } },

    // Details elements.
    { "details_on_one_line", u"<details><summary>More</summary>Body text</details>"_qs, false,
        { B::details(u"More"_qs, u"Body text"_qs) } },
    { "details_upper_case", u"<DETAILS><SUMMARY>S</SUMMARY>b</DETAILS>"_qs, false,
        { B::details(u"S"_qs, u"b"_qs) } },
    { "details_without_summary", u"<details>\nhidden\n</details>"_qs, false,
        { B::details(u"Details"_qs, u"\nhidden\n"_qs) } },
    { "details_over_lines",
        u"<details>\n<summary><b>Logs</b></summary>\n\n```\nline\n```\n</details>\nafter"_qs, false,
        { B::details(u"**Logs**"_qs, u"\n\n\n```\nline\n```\n"_qs), B::paragraph(u"after"_qs) } },
    { "nested_details_stay_in_body",
        u"<details><summary>Outer</summary>\n<details><summary>Inner</summary>x</details>\n</details>"_qs,
        false, { B::details(u"Outer"_qs, u"\n<details><summary>Inner</summary>x</details>\n"_qs) } },
    { "unclosed_details", u"<details>\n<summary>S</summary>\nbody"_qs, false,
        { B::details(u"S"_qs, u"\n\nbody"_qs) } },
    { "details_ends_paragraph_and_table", u"text\n| a |\n<details>x</details>"_qs, false,
        { B::paragraph(u"text"_qs), B::table({ { u"a"_qs } }), B::details(u"Details"_qs, u"x"_qs) } },
    { "details_inside_code_is_code", u"```\n<details>\n```"_qs, false, { B::code(u"<details>"_qs) } },
    { "details_closing_in_middle", u"<details>\nbefore </details> after"_qs, false,
        { B::details(u"Details"_qs, u"\nbefore  after"_qs) } },

    // HTML conversion before the block tests.
    { "comment_across_lines_joins_text", u"before<!-- a\nb -->after"_qs, false,
        { B::paragraph(u"beforeafter"_qs) } },
    { "hr_tag_ends_paragraph_without_rule", u"one\n<hr>\ntwo"_qs, false,
        { B::paragraph(u"one"_qs), B::paragraph(u"two"_qs) } },
    { "h3_tag_is_not_a_heading", u"<h3>Title</h3>"_qs, false, { B::paragraph(u"Title"_qs) } },
    { "br_inside_a_line", u"a<br>b"_qs, false, { B::paragraph(u"a\nb"_qs) } },
    { "converted_bullet", u"- <b>bold</b>"_qs, false, { B::bullet(u"**bold**"_qs) } },
    { "div_around_heading", u"<div align=\"center\"># Hi</div>"_qs, false, { B::heading(1, u"Hi"_qs) } },

    // End of input: a paragraph and a table pending at once cannot happen; code and table can.
    { "mixed_document", u"# T\n\nIntro\n- a\n1. b\n---\n| x |"_qs, true,
        { B::heading(1, u"T"_qs), B::paragraph(u"Intro"_qs), B::bullet(u"a"_qs), B::ordered(u"1"_qs, u"b"_qs),
            B::rule(), B::table({ { u"x"_qs } }) } },
};

// The lambda turns the name field into the test's suffix, as in
// Markdown/BlockParsing.GivesTheExpectedBlocks/empty. Without it gtest would number the rows, and
// the numbers would shift with each row inserted.
INSTANTIATE_TEST_SUITE_P(Markdown, BlockParsing, testing::ValuesIn(kBlockCases),
    [](const testing::TestParamInfo<BlockCase> &p) { return std::string(p.param.name); });

// The line tests on their own.
TEST(MarkdownLineTests, HeadingBulletOrderedAndCells)
{
    EXPECT_EQ(markdown::headingLine(u"### x"_qs), (markdown::HeadingLine { 3, u"x"_qs }));
    // The space after the marks makes the heading, not the text: "# " is a heading with empty
    // text, while "#" alone is none.
    EXPECT_EQ(markdown::headingLine(u"# "_qs), (markdown::HeadingLine { 1, u""_qs }));
    EXPECT_FALSE(markdown::headingLine(u"#"_qs));
    // The task box is taken out of the text and reported as the flag, so "[x] y" leaves "y" and
    // true.
    EXPECT_EQ(markdown::bulletLine(u"* [x] y"_qs), (markdown::BulletLine { u"y"_qs, true }));
    EXPECT_FALSE(markdown::bulletLine(u"*y"_qs));
    // Digits outside ASCII count too, and the number is kept as the text that was written, not
    // converted to a value.
    EXPECT_EQ(markdown::orderedLine(u"٣. arabic-indic digit"_qs),
        (markdown::OrderedLine { u"٣"_qs, u"arabic-indic digit"_qs }));
    EXPECT_FALSE(markdown::orderedLine(u". x"_qs));
    // All that stands before the full stop must be digits; one at the end, as in "a1", is not
    // enough.
    EXPECT_FALSE(markdown::orderedLine(u"a1. x"_qs));
    // The leading bar opens the first cell and adds no empty one before it. Two bars side by side
    // enclose an empty cell, and the last cell needs no closing bar.
    EXPECT_EQ(markdown::tableCells(u"|a||b"_qs), (QStringList { u"a"_qs, u""_qs, u"b"_qs }));
}

TEST(MarkdownLineTests, ExtractSummary)
{
    // Only the first summary is taken: its content is trimmed and converted, so " <i>S</i> "
    // becomes "*S*". The text before and after it is joined to "xy", and the second element stays
    // in the rest untouched.
    EXPECT_EQ(markdown::extractSummary(u"x<summary> <i>S</i> </summary>y<summary>2</summary>"_qs),
        (markdown::Summary { u"*S*"_qs, u"xy<summary>2</summary>"_qs }));
    // A summary of white space alone gives no result, just like text that has no summary.
    EXPECT_FALSE(markdown::extractSummary(u"<summary>\n</summary>"_qs));
    EXPECT_FALSE(markdown::extractSummary(u"no summary"_qs));
}

// The HTML subset, as inputs and expected Markdown.
struct HtmlCase
{
    // Follows the same naming rules as the name in BlockCase, since it also ends up in a gtest
    // name.
    const char *name;
    QString input;
    QString expected;
};

void PrintTo(const HtmlCase &c, std::ostream *os)
{
    *os << c.name;
}

// Separate from BlockParsing because a parameterized fixture is bound to one parameter type.
class HtmlConversion : public testing::TestWithParam<HtmlCase>
{
};

TEST_P(HtmlConversion, GivesTheExpectedMarkdown)
{
    // Both sides are turned into std::string so that a failure prints them as readable text.
    EXPECT_EQ(markdown::convertHTML(GetParam().input).toStdString(), GetParam().expected.toStdString());
}

// Entities are decoded only where the input also has a tag: "a &amp; b &lt;" stays as it is. The
// ampersand goes first, so "&amp;lt;" turns into "&lt;" and then "<". Backticks split the input
// into outside and inside parts, and the inside parts are left alone; after an unclosed backtick
// the remaining text is left alone as well. Attribute values count only in double quotes, so a
// link with a single-quoted href keeps just its word.
const QList<HtmlCase> kHtmlCases = {
    { "br", u"one<br>two"_qs, u"one\ntwo"_qs },
    { "br_self_closing_upper", u"one<BR />two"_qs, u"one\ntwo"_qs },
    { "br_slash", u"one<br/>two"_qs, u"one\ntwo"_qs },
    { "hr_removed", u"a<hr/>b"_qs, u"ab"_qs },
    { "bold_and_italic", u"<b>x</b> <i>y</i> <em>z</em>"_qs, u"**x** *y* *z*"_qs },
    { "strong_upper", u"<STRONG>x</STRONG>"_qs, u"**x**"_qs },
    { "strikethrough", u"<del>a</del><s>b</s><strike>c</strike>"_qs, u"~~a~~~~b~~~~c~~"_qs },
    { "code_element", u"<code>x</code>"_qs, u"`x`"_qs },
    { "bold_inside_code_element", u"<code><b>x</b></code>"_qs, u"`**x**`"_qs },
    { "link", u"see <a href=\"https://x.io/a\">the page</a>."_qs, u"see [the page](https://x.io/a)."_qs },
    { "link_with_more_attributes", u"<a class=\"c\" href=\"u\" target=\"_blank\"><b>t</b></a>"_qs,
        u"[**t**](u)"_qs },
    { "link_without_href", u"<a name=\"top\">word</a>"_qs, u"word"_qs },
    { "link_single_quoted_href", u"<a href='u'>w</a>"_qs, u"w"_qs },
    { "image_with_alt", u"<img src=\"https://x.io/i.png\" alt=\"Shot\">"_qs,
        u"[Shot](https://x.io/i.png)"_qs },
    { "image_without_alt", u"<img width=\"10\" src=\"i.png\" />"_qs, u"[image](i.png)"_qs },
    { "image_empty_alt", u"<img src=\"i.png\" alt=\"\">"_qs, u"[image](i.png)"_qs },
    { "image_without_src", u"a<img alt=\"x\">b"_qs, u"ab"_qs },
    { "image_single_quoted_src", u"<img src='i.png'>"_qs, u""_qs },
    { "wrappers", u"<div align=\"center\">a</div><kbd>b</kbd><h3>c</h3><sup>d</sup>"_qs, u"abcd"_qs },
    { "unknown_tags_stay", u"<input type=\"checkbox\"> <details> <summary>"_qs,
        u"<input type=\"checkbox\"> <details> <summary>"_qs },
    { "entities_with_a_tag", u"<b>&amp; &lt; &gt; &quot; &#39; &nbsp;</b>"_qs, u"**& < > \" '  **"_qs },
    { "entities_without_a_tag", u"a &amp; b &lt;"_qs, u"a &amp; b &lt;"_qs },
    { "ampersand_then_lt", u"<b>&amp;lt;</b>"_qs, u"**<**"_qs },
    { "code_span_left_alone", u"`<b>x</b>` <b>y</b>"_qs, u"`<b>x</b>` **y**"_qs },
    { "second_code_span", u"<i>a</i>`<i>b</i>`<i>c</i>`<i>d</i>`"_qs, u"*a*`<i>b</i>`*c*`<i>d</i>`"_qs },
    { "unclosed_code_span", u"a `<b>b</b>"_qs, u"a `<b>b</b>"_qs },
    { "link_split_over_lines_loses_tags", u"<a href=\"u\">start"_qs, u"start"_qs },
};

// The prefix may repeat the one used above because the suite name differs, which keeps the full
// test names apart.
INSTANTIATE_TEST_SUITE_P(Markdown, HtmlConversion, testing::ValuesIn(kHtmlCases),
    [](const testing::TestParamInfo<HtmlCase> &p) { return std::string(p.param.name); });

TEST(MarkdownFolding, VisibleBlocksHideUpToTheNextFoldingHeading)
{
    // Each heading ends the paragraph before it, so the ten lines give ten blocks: headings at the
    // even indexes 0 to 8, each followed by its paragraph at the next odd index.
    const QList<MarkdownBlock> blocks
        = markdown::parse(u"# A\npa\n## B\npb\n### C\npc\n## D\npd\n# E\npe"_qs, false);
    // Stops the test here if the count is off, since the index lists below would then mean
    // nothing.
    ASSERT_EQ(blocks.size(), 10);
    // Takes the folded headings by their index in blocks, not by heading number, and returns the
    // indexes of the blocks still visible. These are positions in the full list, so gaps show what
    // was hidden.
    auto indexes = [&](const QSet<int> &folded) {
        QList<int> out;
        for (const auto &[index, block] : markdown::visibleBlocks(blocks, folded))
            out.append(index);
        return out;
    };
    EXPECT_EQ(indexes({}), (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    // A folded level-1 heading does not hide the level-2 heading under it.
    EXPECT_EQ(indexes({ 0 }), (QList<int> { 0, 2, 3, 4, 5, 6, 7, 8, 9 }));
    // A folded level-2 heading hides its paragraphs and level-3 headings.
    EXPECT_EQ(indexes({ 2 }), (QList<int> { 0, 1, 2, 6, 7, 8, 9 }));
    // The last folding heading hides everything after it.
    EXPECT_EQ(indexes({ 8 }), (QList<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));
    // A level-3 heading does not fold.
    EXPECT_EQ(indexes({ 4 }), indexes({}));
    // Folding 2 hides 3, 4 and 5 and ends at 6, which stays visible although it is folded itself.
    // It then hides 7, up to the heading at 8.
    EXPECT_EQ(indexes({ 2, 6 }), (QList<int> { 0, 1, 2, 6, 8, 9 }));
}

TEST(MarkdownFolding, TopSpacingFactors)
{
    // With a base of 10 the expected values read as factors: 20 is twice the base, 14 is 1.4 times
    // and 4 is 0.4 times.
    const double s = 10;
    // These blocks are named variables because the rows point to them as the previous block, so
    // they must outlive the table.
    const B h1 = B::heading(1, u"a"_qs);
    const B h3 = B::heading(3, u"a"_qs);
    const B p = B::paragraph(u"a"_qs);
    const B item = B::bullet(u"a"_qs);
    const B number = B::ordered(u"1"_qs, u"a"_qs);
    struct Row
    {
        B block;
        // Not owned; null stands for the first block, which gets no space above it.
        const B *previous;
        double expected;
    };
    // Bullets and ordered items count as one kind, so either after the other gets the small 4,
    // while an item after a paragraph gets 7. A paragraph depends on what precedes it: 5 after a
    // heading, 8 after an item. Code, tables, details and rules expect 9 after each of the
    // predecessors tried here.
    const QList<Row> rows = {
        { p, nullptr, 0 },
        { h1, &p, 20 },
        { B::heading(2, u"a"_qs), &h1, 20 },
        { h3, &p, 14 },
        { item, &number, 4 },
        { number, &item, 4 },
        { item, &p, 7 },
        { p, &h3, 5 },
        { p, &item, 8 },
        { B::code(u"a"_qs), &p, 9 },
        { B::table({}), &h1, 9 },
        { B::details(u"a"_qs, u"b"_qs), &p, 9 },
        { B::rule(), &item, 9 },
    };
    // The rows have no names, so the message prints the block to show which one failed. EXPECT
    // lets the later rows run too, and the comparison allows for the rounding of factors such as
    // 1.4.
    for (const Row &row : rows)
        EXPECT_DOUBLE_EQ(markdown::topSpacing(row.block, row.previous, s), row.expected)
            << row.block.debugString().toStdString();
}

} // namespace
