#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

//! One block of GitHub Markdown as the Markdown view shows it. The grammar is small and
//! line-oriented on purpose (not CommonMark): see markdown::parse.
struct MarkdownBlock
{
    enum class Kind
    {
        Heading,
        Bullet,
        Ordered,
        Code,
        Table,
        Paragraph,
        Details,
        Rule
    };

    Kind kind = Kind::Paragraph;
    int level = 0; //!< heading: 1 to 6
    QString text; //!< heading, bullet, ordered, code, paragraph
    std::optional<bool> checked; //!< bullet: absent for a plain item, else the task box's state
    int indent = 0; //!< bullet, ordered: nesting level (leading width / 2)
    QString number; //!< ordered: the digits as written
    QList<QStringList> rows; //!< table: cells per row, alignment row dropped
    QString summary; //!< details
    QString body; //!< details: unparsed source, shown by a nested view

    bool operator==(const MarkdownBlock &) const = default;

    static MarkdownBlock heading(int level, const QString &text);
    static MarkdownBlock bullet(
        const QString &text, std::optional<bool> checked = std::nullopt, int indent = 0);
    static MarkdownBlock ordered(const QString &number, const QString &text, int indent = 0);
    static MarkdownBlock code(const QString &text);
    static MarkdownBlock table(const QList<QStringList> &rows);
    static MarkdownBlock paragraph(const QString &text);
    static MarkdownBlock details(const QString &summary, const QString &body);
    static MarkdownBlock rule();

    bool isList() const { return kind == Kind::Bullet || kind == Kind::Ordered; }
    //! A heading of level 1 or 2: the only ones that fold their section.
    bool isFoldingHeading() const { return kind == Kind::Heading && level <= 2; }

    //! A one-line description for test failures and logs.
    QString debugString() const;
};

namespace markdown {

//! The blocks of `source`. `reflows` joins a paragraph's lines into one flowing line (except at
//! hard breaks); otherwise they keep their line breaks. Pure; never fails.
QList<MarkdownBlock> parse(const QString &source, bool reflows);

//! Joins a paragraph's or a list item's lines.
QString joinLines(const QStringList &lines, bool reflows);

struct HeadingLine
{
    int level = 0;
    QString text;
    bool operator==(const HeadingLine &) const = default;
};
struct BulletLine
{
    QString text;
    std::optional<bool> checked;
    bool operator==(const BulletLine &) const = default;
};
struct OrderedLine
{
    QString number;
    QString text;
    bool operator==(const OrderedLine &) const = default;
};
struct Summary
{
    QString summary;
    QString rest;
    bool operator==(const Summary &) const = default;
};

//! Line tests, on a trimmed and converted line.
std::optional<HeadingLine> headingLine(const QString &line);
std::optional<BulletLine> bulletLine(const QString &line);
std::optional<OrderedLine> orderedLine(const QString &line);
QStringList tableCells(const QString &line);

//! The first summary element on one line: its text (HTML converted, trimmed) and the line
//! without it.
std::optional<Summary> extractSummary(const QString &text);

//! Turns the HTML that GitHub bodies carry into Markdown, or removes it, leaving single-backquote
//! code spans alone. A text without "<" comes back unchanged (entities included).
QString convertHTML(const QString &text);

//! The ordered conversions of convertHTML on a piece of text with no code span in it.
QString convertHTMLSegment(const QString &text);

//! The blocks shown in reading mode when the headings at `folded` are folded: a folded level-1
//! or level-2 heading hides everything after it up to the next level-1 or level-2 heading.
QList<std::pair<int, MarkdownBlock>> visibleBlocks(
    const QList<MarkdownBlock> &blocks, const QSet<int> &folded);

//! The space above `block` in reading mode, in points, for base text size `s`. `previous` is the
//! block just before it in the full list (hidden or not); none for the first block.
double topSpacing(const MarkdownBlock &block, const MarkdownBlock *previous, double s);

} // namespace markdown
