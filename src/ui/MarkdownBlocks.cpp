/*
 * Turns Markdown source into a flat list of blocks in one pass over its lines, and supplies the
 * line tests, HTML conversion, folding and spacing that go with that list. Each line goes first to
 * an open details element, then to an open code fence, and otherwise through HTML conversion and a
 * fixed series of tests. Paragraph lines, table rows, code lines and details bodies are held back
 * until something ends them, so the final flush after the last line is part of the parse. A
 * details body is stored as source text and is not parsed here.
 */
#include "ui/MarkdownBlocks.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

using Kind = MarkdownBlock::Kind;

// Spaces and tabs, Unicode spaces included, but never a line break: a converted line may hold
// line feeds (from <br>) that must survive trimming.
bool isHorizontalSpace(QChar c)
{
    // The space separator category takes in the no-break space as well as the plain one; a tab is
    // a control character, so it needs its own test.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The second loop stops at begin, so a string of nothing but spaces gives an empty result.
QString trimHorizontal(const QString &s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isHorizontalSpace(s.at(begin)))
        ++begin;
    while (end > begin && isHorizontalSpace(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Every break character splits on its own, so "\r\n" yields an empty line between the two.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineBreak(text.at(i))) {
            lines.append(text.mid(start, i - start));
            start = i + 1;
        }
    }
    // Appended even when nothing follows the last break, so the result holds at least one line: an
    // empty text gives one empty line.
    lines.append(text.mid(start));
    return lines;
}

// The caller halves this width to get a nesting level, so a tab is worth one level and so are two
// or three spaces. Other kinds of space end the count.
int indentationWidth(const QString &line)
{
    int width = 0;
    for (QChar c : line) {
        if (c == u' ')
            width += 1;
        else if (c == u'\t')
            width += 2;
        else
            break;
    }
    return width;
}

// The key is the address of the text, not its characters, so the text must stay in place and
// unchanged for the life of the thread. A later call may insert and move the stored patterns:
// finish with the returned reference before calling this again. Each thread has its own cache, so
// no lock is needed.
const QRegularExpression &pattern(const char *text)
{
    // Callers pass string literals; one compiled pattern per literal.
    thread_local QHash<const char *, QRegularExpression> cache;
    auto it = cache.find(text);
    if (it == cache.end())
        it = cache.insert(text, QRegularExpression(QString::fromUtf8(text)));
    return *it;
}

int countMatches(const QRegularExpression &re, const QString &text)
{
    int n = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

QString removingMatches(QString text, const QRegularExpression &re)
{
    return text.remove(re);
}

// Stops before the closing bracket so that a tag with attributes, such as one marked open, also
// counts towards the nesting depth.
constexpr const char *kDetailsOpen = "(?i)<details\\b";
constexpr const char *kDetailsClose = "(?i)</details>";

// Whether `t` (trimmed, longer than two characters) is a rule. The first mark that makes up the
// whole line decides; too few of it ends the test without trying the others.
bool isRule(const QString &t)
{
    if (t.size() <= 2)
        return false;
    // Spaces between marks are allowed: "- - -" counts three and is a rule. In "***" the dash
    // fails at once and the star then counts three. "-  -" is all dashes and spaces but counts
    // two, so it is not a rule.
    for (QChar mark : { QChar(u'-'), QChar(u'*'), QChar(u'_') }) {
        bool all = true;
        int count = 0;
        for (QChar c : t) {
            if (c == mark)
                ++count;
            else if (c != u' ') {
                all = false;
                break;
            }
        }
        if (all)
            return count >= 3;
    }
    return false;
}

// A line-driven state machine meant for one run, since the blocks are not cleared at its start. At
// most one kind of content is pending at a time: whatever starts a paragraph, table, fence or
// details element first flushes what was open before it.
class Parser final
{
public:
    explicit Parser(bool reflows)
        : m_reflows(reflows)
    { }

    QList<MarkdownBlock> run(const QString &source)
    {
        QString text = source;
        // Done on the whole text, before splitting, so that a comment may span lines; this reaches
        // into code fences too. A comment alone on its line leaves an empty line behind, which
        // parts the paragraph around it. Without its closing mark a comment stays as text.
        text.remove(pattern("<!--[\\s\\S]*?-->"));
        const QStringList lines = splitLines(text);
        // A source that ends with a break has one more, empty, line: harmless, it only ends
        // a paragraph.
        for (const QString &line : lines)
            take(line);
        finish();
        return m_blocks;
    }

private:
    // The order of the tests decides what a line is. The two open states come first because their
    // content must be kept as written, not converted or read as Markdown.
    void take(const QString &line)
    {
        const QString t = trimHorizontal(line);
        if (m_detailsBody) {
            continueDetails(line, t);
            return;
        }
        if (m_inCode) {
            // Any line that begins with three backquotes closes the fence, and the rest of that
            // line is dropped. Code lines are kept untrimmed, so their indentation survives.
            if (t.startsWith(QLatin1StringView("```"))) {
                m_blocks.append(MarkdownBlock::code(m_codeLines.join(u'\n')));
                m_codeLines.clear();
                m_inCode = false;
            } else {
                m_codeLines.append(line);
            }
            return;
        }
        if (t.startsWith(QLatin1StringView("<details"), Qt::CaseInsensitive)) {
            flushParagraph();
            flushTable();
            openDetails(t);
            return;
        }

        // Converted before the tests below, so they see Markdown marks where the source had tags.
        // The untrimmed form is kept as well: its leading width gives the indent and its trailing
        // spaces may mean a hard break.
        const QString l2 = markdown::convertHTML(line);
        const QString t2 = trimHorizontal(l2);

        if (t2.startsWith(u'|')) {
            flushParagraph();
            const QStringList cells = markdown::tableCells(t2);
            // Matches cells such as "---", ":--" and ":-:". A row is dropped only when all its
            // cells match; the rows gathered so far stay pending, so header and body end up in one
            // table.
            const QRegularExpression &alignment = pattern("\\A(?::?-+:?)\\z");
            const bool isAlignmentRow = std::all_of(cells.begin(), cells.end(),
                [&](const QString &cell) { return alignment.match(cell).hasMatch(); });
            if (!isAlignmentRow)
                m_tableRows.append(cells);
            return;
        }
        flushTable();
        // Taken from the untrimmed line, since the trimmed one has lost its indent: four leading
        // spaces give level 2.
        const int indent = indentationWidth(l2) / 2;

        // What follows the opening backquotes, such as a language name, is not kept.
        if (t2.startsWith(QLatin1StringView("```"))) {
            flushParagraph();
            m_inCode = true;
            return;
        }
        if (t2.isEmpty()) {
            flushParagraph();
            return;
        }
        // Must come before the bullet test, because "- - -" and "* * *" also begin like a list
        // item.
        if (isRule(t2)) {
            flushParagraph();
            m_blocks.append(MarkdownBlock::rule());
            return;
        }
        if (const auto heading = markdown::headingLine(t2)) {
            flushParagraph();
            m_blocks.append(MarkdownBlock::heading(heading->level, heading->text));
            return;
        }
        if (const auto bullet = markdown::bulletLine(t2)) {
            flushParagraph();
            m_blocks.append(MarkdownBlock::bullet(bullet->text, bullet->checked, indent));
            return;
        }
        if (const auto ordered = markdown::orderedLine(t2)) {
            flushParagraph();
            m_blocks.append(MarkdownBlock::ordered(ordered->number, ordered->text, indent));
            return;
        }

        // Plain text. An indented line with no paragraph pending continues the list item above it
        // (blank lines between them included).
        if (!m_paragraphLines.isEmpty() || !l2.at(0).isSpace() || m_blocks.isEmpty()) {
            m_paragraphLines.append(l2);
            return;
        }
        // Here the line is indented, no paragraph is pending and a block exists, so last() is
        // valid. With "a" as the item and "b" as the line, the item becomes "a b" when reflowing
        // and "a", a line feed, "b" otherwise. Both parts arrive trimmed, so a trailing backslash
        // is what can mark a hard break between them.
        MarkdownBlock &last = m_blocks.last();
        if (last.isList())
            last.text = markdown::joinLines({ last.text, t2 }, m_reflows);
        else
            m_paragraphLines.append(l2);
    }

    // Expects nothing else to be pending; the caller flushes the paragraph and table first, which
    // keeps the blocks in source order.
    void openDetails(const QString &t)
    {
        const qsizetype gt = t.indexOf(u'>');
        QString rest = gt < 0 ? QString() : t.mid(gt + 1);
        std::optional<QString> summary;
        if (const auto found = markdown::extractSummary(rest)) {
            summary = found->summary;
            rest = found->rest;
        }
        // The element closes on its own first line: "<details><summary>S</summary>B</details>"
        // gives summary "S" and body "B", and the parser never enters the details state.
        if (rest.contains(QLatin1StringView("</details>"), Qt::CaseInsensitive)) {
            m_blocks.append(MarkdownBlock::details(
                summary.value_or(QStringLiteral("Details")), removingMatches(rest, pattern(kDetailsClose))));
            return;
        }
        // Setting the body is what sends the following lines to continueDetails. The rest of the
        // opening line is stored even when empty, so "<details>", "x", "</details>" on three lines
        // give a body of "x" with a line feed on both sides.
        m_detailsBody = QStringList { rest };
        m_detailsDepth = 1;
        m_detailsSummary = summary;
    }

    void continueDetails(const QString &line, const QString &t)
    {
        // Nested elements stay in the body as text, so only their depth is tracked. From depth 1,
        // an inner opening line makes 2, its closing line makes 1 and is kept as content, and the
        // next closing line makes 0 and ends the element.
        const int newDepth = m_detailsDepth + countMatches(pattern(kDetailsOpen), t)
            - countMatches(pattern(kDetailsClose), t);
        QString content = line;
        if (!m_detailsSummary) {
            if (const auto found = markdown::extractSummary(line)) {
                m_detailsSummary = found->summary;
                content = found->rest;
            }
        }
        if (newDepth > 0) {
            m_detailsBody->append(content);
            m_detailsDepth = newDepth;
            return;
        }
        m_detailsBody->append(removingMatches(content, pattern(kDetailsClose)));
        closeDetails();
    }

    // Also called at the end of the source for an element never closed. The body must be joined
    // before the reset, and the reset is what returns the parser to ordinary lines.
    void closeDetails()
    {
        m_blocks.append(MarkdownBlock::details(
            m_detailsSummary.value_or(QStringLiteral("Details")), m_detailsBody->join(u'\n')));
        m_detailsBody.reset();
        m_detailsSummary.reset();
        m_detailsDepth = 0;
    }

    void flushParagraph()
    {
        const QString joined = markdown::joinLines(m_paragraphLines, m_reflows);
        // A line holding only <br> converts to a line feed, which is not empty for the blank line
        // test, so it can reach this point. Such a paragraph is dropped here, as is the empty join
        // when nothing was pending.
        if (!joined.trimmed().isEmpty())
            m_blocks.append(MarkdownBlock::paragraph(joined));
        m_paragraphLines.clear();
    }

    void flushTable()
    {
        if (m_tableRows.isEmpty())
            return;
        m_blocks.append(MarkdownBlock::table(m_tableRows));
        m_tableRows.clear();
    }

    // Content still open at the end becomes a block instead of being lost. Since only one kind can
    // be pending, the order of these steps does not change the result.
    void finish()
    {
        if (m_inCode) {
            m_blocks.append(MarkdownBlock::code(m_codeLines.join(u'\n')));
            m_codeLines.clear();
            m_inCode = false;
        }
        if (m_detailsBody)
            closeDetails();
        flushTable();
        flushParagraph();
    }

    const bool m_reflows;
    QList<MarkdownBlock> m_blocks;
    // Converted but not trimmed, because joinLines looks for two trailing spaces.
    QStringList m_paragraphLines;
    QStringList m_codeLines;
    // A flag apart from the lines, since a fence just opened has none yet.
    bool m_inCode = false;
    QList<QStringList> m_tableRows;
    // Present exactly while a details element is open; take() uses it as the state flag.
    std::optional<QStringList> m_detailsBody;
    // Absent until a summary is found. An empty summary counts as found and is not replaced by the
    // default title.
    std::optional<QString> m_detailsSummary;
    int m_detailsDepth = 0;
};

} // namespace

// The factories set only the fields their kind uses. The rest keep their defaults, so the
// memberwise comparison of two blocks depends on meaningful fields alone.
MarkdownBlock MarkdownBlock::heading(int level, const QString &text)
{
    MarkdownBlock b;
    b.kind = Kind::Heading;
    b.level = level;
    b.text = text;
    return b;
}

MarkdownBlock MarkdownBlock::bullet(const QString &text, std::optional<bool> checked, int indent)
{
    MarkdownBlock b;
    b.kind = Kind::Bullet;
    b.text = text;
    b.checked = checked;
    b.indent = indent;
    return b;
}

MarkdownBlock MarkdownBlock::ordered(const QString &number, const QString &text, int indent)
{
    MarkdownBlock b;
    b.kind = Kind::Ordered;
    b.number = number;
    b.text = text;
    b.indent = indent;
    return b;
}

MarkdownBlock MarkdownBlock::code(const QString &text)
{
    MarkdownBlock b;
    b.kind = Kind::Code;
    b.text = text;
    return b;
}

MarkdownBlock MarkdownBlock::table(const QList<QStringList> &rows)
{
    MarkdownBlock b;
    b.kind = Kind::Table;
    b.rows = rows;
    return b;
}

MarkdownBlock MarkdownBlock::paragraph(const QString &text)
{
    MarkdownBlock b;
    b.kind = Kind::Paragraph;
    b.text = text;
    return b;
}

MarkdownBlock MarkdownBlock::details(const QString &summary, const QString &body)
{
    MarkdownBlock b;
    b.kind = Kind::Details;
    b.summary = summary;
    b.body = body;
    return b;
}

MarkdownBlock MarkdownBlock::rule()
{
    MarkdownBlock b;
    b.kind = Kind::Rule;
    return b;
}

QString MarkdownBlock::debugString() const
{
    auto quoted = [](const QString &s) {
        QString q = s;
        // Backslashes go first; otherwise the one written for a line feed would itself be doubled.
        q.replace(u'\\', QLatin1StringView("\\\\")).replace(u'\n', QLatin1StringView("\\n"));
        return u'"' + q + u'"';
    };
    switch (kind) {
    case Kind::Heading:
        return QStringLiteral("heading(%1, %2)").arg(level).arg(quoted(text));
    case Kind::Bullet:
        return QStringLiteral("bullet(%1, checked=%2, indent=%3)")
            .arg(quoted(text),
                checked ? (*checked ? QStringLiteral("true") : QStringLiteral("false"))
                        : QStringLiteral("none"))
            .arg(indent);
    case Kind::Ordered:
        return QStringLiteral("ordered(%1, %2, indent=%3)").arg(quoted(number), quoted(text)).arg(indent);
    case Kind::Code:
        return QStringLiteral("code(%1)").arg(quoted(text));
    case Kind::Table: {
        QStringList rendered;
        for (const QStringList &row : rows) {
            QStringList cells;
            for (const QString &cell : row)
                cells.append(quoted(cell));
            rendered.append(u'[' + cells.join(QLatin1StringView(", ")) + u']');
        }
        return QStringLiteral("table(%1)").arg(rendered.join(QLatin1StringView(", ")));
    }
    case Kind::Paragraph:
        return QStringLiteral("paragraph(%1)").arg(quoted(text));
    case Kind::Details:
        return QStringLiteral("details(%1, %2)").arg(quoted(summary), quoted(body));
    case Kind::Rule:
        return QStringLiteral("rule");
    }
    return {};
}

namespace markdown {

QList<MarkdownBlock> parse(const QString &source, bool reflows)
{
    return Parser(reflows).run(source);
}

QString joinLines(const QStringList &lines, bool reflows)
{
    if (!reflows)
        return lines.join(u'\n');
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // The backslash that marks a hard break is not part of the text, so it goes even on the
        // last line, where no break follows.
        QString trimmed = trimHorizontal(line);
        if (trimmed.endsWith(u'\\'))
            trimmed.chop(1);
        out += trimmed;
        if (i + 1 < lines.size()) {
            // Tested on the original line, as trimming has removed the two spaces. "a" with two
            // trailing spaces, then "b", gives a line feed between them; a plain "a" then "b"
            // gives "a b".
            const bool hardBreak = line.endsWith(QLatin1StringView("  ")) || line.endsWith(u'\\');
            out += hardBreak ? u'\n' : u' ';
        }
    }
    return out;
}

std::optional<HeadingLine> headingLine(const QString &line)
{
    int marks = 0;
    while (marks < line.size() && line.at(marks) == u'#')
        ++marks;
    // "## Title" gives level 2 and "Title". Seven marks are no heading, and neither is "#5", which
    // lacks the space tested below.
    if (marks < 1 || marks > 6)
        return std::nullopt;
    const QString rest = line.mid(marks);
    if (rest.isEmpty() || rest.at(0) != u' ')
        return std::nullopt;
    return HeadingLine { marks, rest.mid(1) };
}

// The space after the mark is required, so a line opening with "**bold**" is not an item. "- [x]
// done" drops two characters, then four, leaving "done" with the box checked. A box with no text
// after it has lost its last space to trimming and stays a plain item with the text "[ ]".
std::optional<BulletLine> bulletLine(const QString &line)
{
    if (!(line.startsWith(QLatin1StringView("- ")) || line.startsWith(QLatin1StringView("* "))
            || line.startsWith(QLatin1StringView("+ "))))
        return std::nullopt;
    const QString rest = line.mid(2);
    if (rest.startsWith(QLatin1StringView("[ ] ")))
        return BulletLine { rest.mid(4), false };
    if (rest.startsWith(QLatin1StringView("[x] "), Qt::CaseInsensitive))
        return BulletLine { rest.mid(4), true };
    return BulletLine { rest, std::nullopt };
}

std::optional<OrderedLine> orderedLine(const QString &line)
{
    const qsizetype dot = line.indexOf(u'.');
    // Covers both a line without a dot and one that starts with it. In "12. text" the dot is at 2,
    // so the number is "12" and the text starts at 4; "3.5 m" fails further down for want of a
    // space after the dot.
    if (dot <= 0)
        return std::nullopt;
    const QString number = line.left(dot);
    for (QChar c : number) {
        if (!c.isNumber())
            return std::nullopt;
    }
    if (dot + 1 >= line.size() || line.at(dot + 1) != u' ')
        return std::nullopt;
    return OrderedLine { number, line.mid(dot + 2) };
}

// The line must start with a pipe, which is dropped unchecked. "| a || b |" gives "a", an empty
// cell and "b": empty parts are kept so that later cells stay in their columns.
QStringList tableCells(const QString &line)
{
    QString rest = line.mid(1);
    if (rest.endsWith(u'|'))
        rest.chop(1);
    QStringList cells = rest.split(u'|', Qt::KeepEmptyParts);
    for (QString &cell : cells)
        cell = trimHorizontal(cell);
    return cells;
}

std::optional<Summary> extractSummary(const QString &text)
{
    // The dot does not match a line feed, so both tags must stand on the same line. The shortest
    // match is taken, which ends the summary at the first closing tag.
    const QRegularExpressionMatch m = pattern("(?i)<summary>(.*?)</summary>").match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString rest = text;
    // Only the summary is converted; the rest goes back as source, since it becomes part of a
    // details body.
    rest.remove(m.capturedStart(0), m.capturedLength(0));
    return Summary { trimHorizontal(convertHTML(m.captured(1))), rest };
}

QString convertHTML(const QString &text)
{
    if (!text.contains(u'<'))
        return text;
    // Pieces at odd positions lie between a backquote and the next: code spans, left as written.
    const QStringList pieces = text.split(u'`', Qt::KeepEmptyParts);
    // A split yields at least one piece, so first() is valid. "<b>a</b> `<b>`" splits into three
    // pieces and becomes "**a** `<b>`". After an unpaired backquote the last piece is odd and is
    // left as written.
    QString out = convertHTMLSegment(pieces.first());
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        out += u'`';
        out += i % 2 == 0 ? convertHTMLSegment(pieces.at(i)) : pieces.at(i);
    }
    return out;
}

// The order matters: tags with a Markdown form are replaced first, the remaining wrappers are
// removed next, and entities are decoded last.
QString convertHTMLSegment(const QString &text)
{
    QString s = text;
    s.replace(pattern("(?i)<br\\s*/?>"), QStringLiteral("\n"));
    s.remove(pattern("(?i)<hr\\s*/?>"));
    s.replace(pattern("(?i)</?(strong|b)>"), QStringLiteral("**"));
    s.replace(pattern("(?i)</?(em|i)>"), QStringLiteral("*"));
    s.replace(pattern("(?i)</?(del|s|strike)>"), QStringLiteral("~~"));
    s.replace(pattern("(?i)</?code>"), QStringLiteral("`"));
    // Must run before the wrappers are removed, as their list includes the anchor tag and the
    // address would go with it. An anchor without an address does not match here and loses only
    // its tags there.
    s.replace(pattern("(?i)<a\\s[^>]*href=\"([^\"]*)\"[^>]*>(.*?)</a>"), QStringLiteral("[\\2](\\1)"));

    // An image becomes a link to it; there is no image rendering.
    {
        const QRegularExpression &img = pattern("(?i)<img\\s[^>]*>");
        QString out;
        qsizetype last = 0;
        auto it = img.globalMatch(s);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(s).mid(last, m.capturedStart() - last);
            // Moved past the tag before the source is checked, so an image without one simply
            // disappears from the output.
            last = m.capturedEnd();
            const QString tag = m.captured();
            const QRegularExpressionMatch src = pattern("(?i)src=\"([^\"]*)\"").match(tag);
            if (!src.hasMatch())
                continue;
            // A failed match captures an empty string, so a missing text and an empty one both
            // become "image": a tag with only src="p.png" gives "[image](p.png)".
            QString alt = pattern("(?i)alt=\"([^\"]*)\"").match(tag).captured(1);
            if (alt.isEmpty())
                alt = QStringLiteral("image");
            out += u'[' + alt + QLatin1StringView("](") + src.captured(1) + u')';
        }
        out += QStringView(s).mid(last);
        s = out;
    }

    // Wrapper tags carry nothing a reader needs; what they enclose stays.
    const QRegularExpression &wrappers = pattern(
        "(?i)</?(sub|sup|small|div|span|p|center|font|picture|source|section|article|ins|u|mark|kbd|ul|ol|li|"
        "table|thead|tbody|tr|td|th|blockquote|pre|h[1-6]|dl|dt|dd|abbr|cite|figure|figcaption|a)(\\s[^>]*)?"
        ">");
    if (wrappers.isValid())
        s.remove(wrappers);

    // "&amp;" first, so "&amp;lt;" ends as "<".
    s.replace(QLatin1StringView("&nbsp;"), QLatin1StringView(" "));
    // Decoded after the tag patterns have run, so "&lt;b&gt;" ends as a visible "<b>" and is not
    // taken for a tag.
    s.replace(QLatin1StringView("&amp;"), QLatin1StringView("&"));
    s.replace(QLatin1StringView("&lt;"), QLatin1StringView("<"));
    s.replace(QLatin1StringView("&gt;"), QLatin1StringView(">"));
    s.replace(QLatin1StringView("&quot;"), QLatin1StringView("\""));
    s.replace(QLatin1StringView("&#39;"), QLatin1StringView("'"));
    return s;
}

// Each result carries its index in the full list, the same numbering that `folded` uses. With
// headings of level 2 at 0 and 3, a paragraph at 1 and a level 3 heading at 2, folding 0 leaves 0
// and 3.
QList<std::pair<int, MarkdownBlock>> visibleBlocks(
    const QList<MarkdownBlock> &blocks, const QSet<int> &folded)
{
    QList<std::pair<int, MarkdownBlock>> visible;
    bool hiding = false;
    for (int i = 0; i < blocks.size(); ++i) {
        const MarkdownBlock &block = blocks.at(i);
        if (block.isFoldingHeading()) {
            visible.append({ i, block });
            // Decided afresh at each folding heading, so folding a level 1 heading does not hide
            // the level 2 sections after it.
            hiding = folded.contains(i);
        } else if (!hiding) {
            visible.append({ i, block });
        }
    }
    return visible;
}

// With a base size of 10, a level 2 heading gets 20, an item after another item 4, and a paragraph
// right after a heading 5. The first block gets none, whatever its kind.
double topSpacing(const MarkdownBlock &block, const MarkdownBlock *previous, double s)
{
    if (!previous)
        return 0;
    double factor = 0.9;
    switch (block.kind) {
    case Kind::Heading:
        factor = block.level <= 2 ? 2.0 : 1.4;
        break;
    case Kind::Bullet:
    case Kind::Ordered:
        factor = previous->isList() ? 0.4 : 0.7;
        break;
    case Kind::Paragraph:
        factor = previous->kind == Kind::Heading ? 0.5 : 0.8;
        break;
    case Kind::Code:
    case Kind::Table:
    case Kind::Details:
    case Kind::Rule:
        factor = 0.9;
        break;
    }
    return s * factor;
}

} // namespace markdown
