/*
 * Turns inline Markdown into a flat list of styled runs in two passes over one shared node list.
 * The first pass walks the text once, left to right, and emits text, code, link and delimiter
 * nodes; the second pairs the delimiter nodes and raises style counters on the nodes between them.
 * The order matters, because pairing needs the finished list and works on indexes into it. A
 * link's text goes through a parser of its own, and its finished nodes are spliced into the outer
 * list. At the end, nodes become runs, unpaired marks turn back into visible characters, and
 * neighbours of equal style are joined.
 */
#include "ui/MarkdownInline.h"

#include <QRegularExpression>

#include <vector>

namespace {

// One piece of the parsed text. A delimiter node leaves `text` empty and is shown as `count`
// copies of `mark`, so marks used up by pairing vanish without the node being removed.
struct Node
{
    QString text;
    bool delimiter = false;
    QChar mark;
    int count = 0;
    // The length of the run as written. It stays fixed while `count` falls, because oddMatch()
    // judges the run by its first length.
    int original = 0;
    bool canOpen = false;
    bool canClose = false;
    // Cleared when the run may no longer pair; marks still in `count` are then shown as text.
    bool active = true;
    // Counters, since nested pairs may each add one; a run only asks whether they are above zero.
    int strong = 0;
    int emphasis = 0;
    int strikethrough = 0;
    bool code = false;
    QString link;

    // True only for unstyled literal text, the one kind of node that further text may be added to.
    bool isPlain() const
    {
        return !delimiter && !code && link.isEmpty() && strong == 0 && emphasis == 0 && strikethrough == 0;
    }
};

Node textNode(const QString &text)
{
    Node n;
    n.text = text;
    return n;
}

Node codeNode(const QString &text)
{
    Node n;
    n.text = text;
    n.code = true;
    return n;
}

Node linkNode(const QString &text, const QString &link)
{
    Node n;
    n.text = text;
    n.link = link;
    return n;
}

// The characters a backslash can escape: the four ASCII ranges around the digits and letters. A
// backslash before anything else, such as "\a", stays visible.
bool isAsciiPunctuation(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60)
        || (u >= 0x7B && u <= 0x7E);
}

// The wider Unicode test, used to decide whether a delimiter run can open or close. Symbols such
// as "+" count too.
bool isPunctuation(QChar c)
{
    return c.isPunct() || c.isSymbol();
}

qsizetype runLength(const QString &text, qsizetype at, QChar c)
{
    qsizetype n = 0;
    while (at + n < text.size() && text.at(at + n) == c)
        ++n;
    return n;
}

// The end (exclusive) of the code span opened by the backquote run at `at`, or -1 when no run of
// the same length closes it.
qsizetype codeSpanEnd(const QString &text, qsizetype at, qsizetype *contentStart, qsizetype *contentEnd)
{
    // Only a run of exactly n backquotes closes the span. In "``a`b``" the single one at 3 is
    // skipped, the content is 2 to 5 and the result is 7. The two out parameters are written only
    // on success.
    const qsizetype n = runLength(text, at, u'`');
    qsizetype i = at + n;
    while (i < text.size()) {
        if (text.at(i) != u'`') {
            ++i;
            continue;
        }
        const qsizetype m = runLength(text, i, u'`');
        if (m == n) {
            *contentStart = at + n;
            *contentEnd = i;
            return i + m;
        }
        i += m;
    }
    return -1;
}

class InlineParser final
{
public:
    explicit InlineParser(const QString &text)
        : m_text(text)
    { }

    // Moves the node list out, so a parser is good for one call.
    std::vector<Node> run()
    {
        scan();
        processEmphasis();
        return std::move(m_nodes);
    }

private:
    // Adds literal text, extending the last node when that is plain. Escaped marks come through
    // here and so can never act as delimiters.
    void appendText(const QString &s)
    {
        if (s.isEmpty())
            return;
        if (!m_nodes.empty() && m_nodes.back().isPlain())
            m_nodes.back().text += s;
        else
            m_nodes.push_back(textNode(s));
    }

    void scan()
    {
        qsizetype i = 0;
        const qsizetype size = m_text.size();
        while (i < size) {
            const QChar c = m_text.at(i);
            if (c == u'\\') {
                if (i + 1 < size && isAsciiPunctuation(m_text.at(i + 1))) {
                    appendText(QString(m_text.at(i + 1)));
                    i += 2;
                } else if (i + 1 < size && m_text.at(i + 1) == u'\n') {
                    appendText(QStringLiteral("\n"));
                    i += 2;
                } else {
                    appendText(QStringLiteral("\\"));
                    ++i;
                }
            } else if (c == u'`') {
                qsizetype start = 0;
                qsizetype end = 0;
                const qsizetype after = codeSpanEnd(m_text, i, &start, &end);
                if (after < 0) {
                    // The whole unclosed run becomes text at once; advancing by one would let its
                    // shorter tail open a span.
                    const qsizetype n = runLength(m_text, i, u'`');
                    appendText(m_text.mid(i, n));
                    i += n;
                    continue;
                }
                QString content = m_text.mid(start, end - start);
                // One space is taken off each end, so that a span can hold a backquote at its
                // edge: "`` ` ``" gives "`". Content made only of spaces is kept whole.
                if (content.size() >= 2 && content.startsWith(u' ') && content.endsWith(u' ')
                    && !content.trimmed().isEmpty())
                    content = content.mid(1, content.size() - 2);
                m_nodes.push_back(codeNode(content));
                i = after;
            } else if (c == u'*' || c == u'_' || c == u'~') {
                i = scanDelimiterRun(i);
            } else if (c == u'[') {
                const qsizetype after = scanLink(i);
                if (after < 0) {
                    appendText(QStringLiteral("["));
                    ++i;
                } else {
                    i = after;
                }
            } else if (c == u'<') {
                // A "<" that starts no autolink is plain text, so HTML tags such as "<b>" appear
                // as written.
                const qsizetype after = scanAutolink(i);
                if (after < 0) {
                    appendText(QStringLiteral("<"));
                    ++i;
                } else {
                    i = after;
                }
            } else {
                qsizetype j = i + 1;
                while (j < size) {
                    const QChar d = m_text.at(j);
                    // These must be the same characters the branches above test for; one missing
                    // here would be swallowed whenever it follows ordinary text.
                    if (d == u'\\' || d == u'`' || d == u'*' || d == u'_' || d == u'~' || d == u'['
                        || d == u'<')
                        break;
                    ++j;
                }
                appendText(m_text.mid(i, j - i));
                i = j;
            }
        }
    }

    // Stores a run of marks as one delimiter node and works out from its neighbours whether it can
    // open, close or both. Three or more tildes are literal text.
    qsizetype scanDelimiterRun(qsizetype i)
    {
        const QChar mark = m_text.at(i);
        const qsizetype n = runLength(m_text, i, mark);
        if (mark == u'~' && n > 2) {
            appendText(m_text.mid(i, n));
            return i + n;
        }
        // The ends of the text count as spaces, so a run at the very start can open and one at the
        // very end can close.
        const QChar before = i > 0 ? m_text.at(i - 1) : QChar(u' ');
        const QChar after = i + n < m_text.size() ? m_text.at(i + n) : QChar(u' ');
        // A run opens against what follows it and closes against what precedes it. In "a * b"
        // there are spaces on both sides, so the mark can do neither and stays visible.
        const bool leftFlanking
            = !after.isSpace() && (!isPunctuation(after) || before.isSpace() || isPunctuation(before));
        const bool rightFlanking
            = !before.isSpace() && (!isPunctuation(before) || after.isSpace() || isPunctuation(after));
        Node node;
        node.delimiter = true;
        node.mark = mark;
        node.count = int(n);
        node.original = int(n);
        if (mark == u'_') {
            // No emphasis inside words with underscores (snake_case stays as written).
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        } else {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        }
        m_nodes.push_back(node);
        return i + n;
    }

    // "[text](address)" or "[text](address "title")". Returns the index after it, or -1.
    qsizetype scanLink(qsizetype open)
    {
        // Nothing is added to the node list until the whole link has been accepted, so after -1
        // the caller can emit "[" and scan the rest afresh.
        const qsizetype size = m_text.size();
        int depth = 0;
        qsizetype close = -1;
        for (qsizetype i = open + 1; i < size; ++i) {
            const QChar c = m_text.at(i);
            if (c == u'\\') {
                ++i;
            } else if (c == u'`') {
                qsizetype s = 0;
                qsizetype e = 0;
                const qsizetype after = codeSpanEnd(m_text, i, &s, &e);
                // Brackets inside a code span do not count towards the nesting. The -1 makes up
                // for the loop's own increment.
                i = (after < 0 ? i + runLength(m_text, i, u'`') : after) - 1;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']') {
                if (depth == 0) {
                    close = i;
                    break;
                }
                --depth;
            }
        }
        if (close < 0 || close + 1 >= size || m_text.at(close + 1) != u'(')
            return -1;

        qsizetype i = close + 2;
        auto skipSpaces = [&] {
            while (i < size && (m_text.at(i) == u' ' || m_text.at(i) == u'\t' || m_text.at(i) == u'\n'))
                ++i;
        };
        skipSpaces();
        QString address;
        // The angle form may contain spaces, but no line feed, and its backslashes are kept.
        if (i < size && m_text.at(i) == u'<') {
            const qsizetype end = m_text.indexOf(u'>', i + 1);
            if (end < 0 || m_text.mid(i + 1, end - i - 1).contains(u'\n'))
                return -1;
            address = m_text.mid(i + 1, end - i - 1);
            i = end + 1;
        } else {
            // Balanced parentheses belong to the address: in "(a(b)c)" the depth goes 0, 1, 0, and
            // the last ")" ends the link.
            int parens = 0;
            const qsizetype start = i;
            while (i < size) {
                const QChar c = m_text.at(i);
                if (c.isSpace())
                    break;
                if (c == u'\\' && i + 1 < size && isAsciiPunctuation(m_text.at(i + 1))) {
                    address += m_text.at(i + 1);
                    i += 2;
                    continue;
                }
                if (c == u'(')
                    ++parens;
                if (c == u')') {
                    if (parens == 0)
                        break;
                    --parens;
                }
                address += c;
                ++i;
            }
            // An empty address is accepted only directly before ")", as in "[a]()"; its text then
            // carries no link.
            if (parens != 0 || (i == start && (i >= size || m_text.at(i) != u')')))
                return -1;
        }
        skipSpaces();
        // A title is checked for its closing mark and then dropped.
        if (i < size && (m_text.at(i) == u'"' || m_text.at(i) == u'\'' || m_text.at(i) == u'(')) {
            const QChar closer = m_text.at(i) == u'(' ? QChar(u')') : m_text.at(i);
            const qsizetype end = m_text.indexOf(closer, i + 1);
            if (end < 0)
                return -1;
            i = end + 1;
            skipSpaces();
        }
        if (i >= size || m_text.at(i) != u')')
            return -1;

        // The link text is parsed on its own: emphasis inside it cannot pair with marks outside.
        const std::vector<Node> inner = InlineParser(m_text.mid(open + 1, close - open - 1)).run();
        // Leftover inner marks are frozen into text here, or the outer pairing would pick them up.
        // A node that already has a link keeps its own address.
        for (Node node : inner) {
            if (node.delimiter) {
                node.text = QString(node.count, node.mark);
                node.delimiter = false;
            }
            if (node.link.isEmpty())
                node.link = address;
            m_nodes.push_back(node);
        }
        return i + 1;
    }

    // Tries a "<scheme:...>" address first, then an e-mail address, which is shown bare but linked
    // with "mailto:". The scheme must be 2 to 32 characters long.
    qsizetype scanAutolink(qsizetype open)
    {
        static const QRegularExpression uri(QStringLiteral("<([A-Za-z][A-Za-z0-9+.\\-]{1,31}:[^\\s<>]*)>"));
        static const QRegularExpression email(QStringLiteral(
            "<([A-Za-z0-9.!#$%&'*+/=?^_`{|}~\\-]+@[A-Za-z0-9](?:[A-Za-z0-9\\-]{0,61}[A-Za-z0-9])?"
            "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9\\-]{0,61}[A-Za-z0-9])?)*)>"));
        // Anchoring makes the match start at this "<"; without it a later autolink would be found
        // and the text before it lost.
        QRegularExpressionMatch m = uri.match(
            m_text, open, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            m_nodes.push_back(linkNode(m.captured(1), m.captured(1)));
            return m.capturedEnd();
        }
        m = email.match(
            m_text, open, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            m_nodes.push_back(linkNode(m.captured(1), QStringLiteral("mailto:") + m.captured(1)));
            return m.capturedEnd();
        }
        return -1;
    }

    // In "*a**b*" the middle run can both open and close, and 1 + 2 is a multiple of 3, so it
    // pairs with neither neighbour. The outer marks pair instead, and "a**b" is emphasised.
    bool oddMatch(const Node &opener, const Node &closer) const
    {
        if (!(opener.canClose || closer.canOpen))
            return false;
        return (opener.original + closer.original) % 3 == 0
            && !(opener.original % 3 == 0 && closer.original % 3 == 0);
    }

    // For each closing run, looks back for the nearest run that can open it, and repeats while the
    // closer has marks left. "***a***" pairs two marks for strong, then the remaining one for
    // emphasis. No node is added or removed here, so the references into the list stay valid.
    void processEmphasis()
    {
        const int n = int(m_nodes.size());
        for (int c = 0; c < n; ++c) {
            while (m_nodes[c].delimiter && m_nodes[c].active && m_nodes[c].canClose && m_nodes[c].count > 0) {
                Node &closer = m_nodes[c];
                int o = c - 1;
                for (; o >= 0; --o) {
                    const Node &opener = m_nodes[o];
                    if (!opener.delimiter || !opener.active || !opener.canOpen || opener.count == 0
                        || opener.mark != closer.mark)
                        continue;
                    // Tildes pair only with a run of equal length, so "~~a~" strikes nothing out.
                    if (closer.mark == u'~' ? opener.count != closer.count : oddMatch(opener, closer))
                        continue;
                    break;
                }
                if (o < 0) {
                    // A run that can also open stays active, as a later closer may still need it.
                    if (!closer.canOpen)
                        closer.active = false;
                    break;
                }
                Node &opener = m_nodes[o];
                const int use
                    = closer.mark == u'~' ? closer.count : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
                for (int k = o + 1; k < c; ++k) {
                    Node &inside = m_nodes[k];
                    if (closer.mark == u'~')
                        ++inside.strikethrough;
                    else if (use == 2)
                        ++inside.strong;
                    else
                        ++inside.emphasis;
                    // Marks between a matched pair can no longer pair with anything outside it.
                    if (inside.delimiter)
                        inside.active = false;
                }
                // Marks are used from the inner side of both runs, so what is left of the opener
                // shows before the styled text: "**a*" gives "*" and an emphasised "a".
                opener.count -= use;
                closer.count -= use;
            }
        }
    }

    const QString m_text;
    std::vector<Node> m_nodes;
};

} // namespace

namespace markdown {

QList<InlineRun> parseInline(const QString &text)
{
    QList<InlineRun> runs;
    // run() returns the nodes by value, so they outlive the temporary parser.
    for (const Node &node : InlineParser(text).run()) {
        const QString shown = node.delimiter ? QString(node.count, node.mark) : node.text;
        // Fully paired delimiters end up empty here. Skipping them lets the runs on either side
        // merge when their styles agree.
        if (shown.isEmpty())
            continue;
        InlineRun run;
        run.text = shown;
        run.strong = node.strong > 0;
        run.emphasis = node.emphasis > 0;
        run.strikethrough = node.strikethrough > 0;
        run.code = node.code;
        run.link = node.link;
        if (!runs.isEmpty()) {
            InlineRun &last = runs.last();
            if (last.strong == run.strong && last.emphasis == run.emphasis
                && last.strikethrough == run.strikethrough && last.code == run.code
                && last.link == run.link) {
                last.text += run.text;
                continue;
            }
        }
        runs.append(run);
    }
    return runs;
}

// Link addresses are left out: the runs of "[a](b) *c*" give "a c".
QString plainText(const QList<InlineRun> &runs)
{
    QString out;
    for (const InlineRun &run : runs)
        out += run.text;
    return out;
}

} // namespace markdown
