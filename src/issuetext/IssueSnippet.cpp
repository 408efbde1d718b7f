#include "issuetext/IssueSnippet.h"

#include "sqlite/Sqlite.h"

#include <sqlite3.h>

#include <algorithm>

namespace issuetext {

namespace {

// What the search asks of every excerpt: at most 16 tokens, matches in "[[" and "]]", and nothing
// standing for the text left out.
constexpr int windowTokens = 16;
constexpr QByteArrayView opening("[[");
constexpr QByteArrayView closing("]]");
constexpr QByteArrayView ellipsis("");
// A window that starts a sentence (the first one scoring more) before a match.
constexpr int sentenceBonus = 100;
constexpr int firstSentenceBonus = 120;
// A phrase seen for the first time in a window counts this much; seen again, one.
constexpr int newPhraseScore = 1000;

struct Tokens
{
    const std::function<bool(int, int)> *token;
};

int onToken(void *context, int flags, const char *, int, int start, int end)
{
    if (flags & FTS5_TOKEN_COLOCATED)
        return SQLITE_OK;
    return (*static_cast<Tokens *>(context)->token)(start, end) ? SQLITE_OK : SQLITE_DONE;
}

//! One column's tokens, as far as the excerpt may need them.
struct ColumnTokens
{
    std::vector<std::pair<int, int>> ranges; //!< byte range of each token, from the first
    std::vector<int> sentences;              //!< the tokens that start a sentence
    bool complete = false;                   //!< every token of the column is in `ranges`
};

//! Whether the token starting at byte `start` begins a sentence: whitespace, then "." or ":" before it.
bool startsSentence(QByteArrayView text, int start)
{
    int at = start - 1;
    char c = 0;
    for (; at >= 0; --at) {
        c = text[at];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            break;
    }
    return at != start - 1 && (c == '.' || c == ':');
}

ColumnTokens columnTokens(const Tokenizer &tokenizer, QByteArrayView text, int upTo)
{
    ColumnTokens out;
    bool stopped = false;
    tokenizer.tokenize(text, [&](int start, int end) {
        const int position = int(out.ranges.size());
        if (position > upTo) {
            stopped = true;
            return false;
        }
        if (position == 0 || startsSentence(text, start))
            out.sentences.push_back(position);
        out.ranges.emplace_back(start, end);
        return true;
    });
    out.complete = !stopped;
    return out;
}

struct Window
{
    int score = 0;
    int start = 0; //!< where a window around the matches it holds would start
};

//! Scores the window of 16 tokens from `start` in one column, whose instances (by offset) are
//! [begin, end), and centres a window on the matches it holds.
Window scoreWindow(const Instance *begin, const Instance *end, int start, int columnSize,
                   const std::vector<int> &phraseSizes, std::vector<char> &seen)
{
    std::fill(seen.begin(), seen.end(), 0);
    const qint64 stop = qint64(start) + windowTokens;
    const Instance *at
        = std::lower_bound(begin, end, start, [](const Instance &i, int offset) { return i.offset < offset; });
    Window window;
    int first = -1;
    int last = 0;
    for (; at != end && at->offset < stop; ++at) {
        window.score += seen[std::size_t(at->phrase)] ? 1 : newPhraseScore;
        seen[std::size_t(at->phrase)] = 1;
        if (first < 0)
            first = at->offset;
        last = at->offset + phraseSizes[std::size_t(at->phrase)];
    }
    qint64 adjusted = first - (windowTokens - (last - first)) / 2;
    if (adjusted + windowTokens > columnSize)
        adjusted = columnSize - windowTokens;
    window.start = int(std::max<qint64>(adjusted, 0));
    return window;
}

//! Walks a column's matches with overlapping ones joined: [start, end] in tokens, -1 when done.
struct JoinedMatches
{
    const Instance *next;
    const Instance *end;
    const std::vector<int> *phraseSizes;
    int start = -1;
    int last = -1;

    void advance()
    {
        start = -1;
        last = -1;
        for (; next != end; ++next) {
            const int lastToken = next->offset - 1 + (*phraseSizes)[std::size_t(next->phrase)];
            if (start < 0) {
                start = next->offset;
                last = lastToken;
            } else if (next->offset <= last) {
                last = std::max(last, lastToken);
            } else {
                break;
            }
        }
    }
};

//! Appends `length` bytes of `text` from `from` (the rest when negative), up to a NUL as C text stops.
void append(QByteArray &out, QByteArrayView text, qsizetype from, qsizetype length)
{
    QByteArrayView piece = text.sliced(from);
    if (length >= 0)
        piece = piece.first(std::min(length, piece.size()));
    if (const qsizetype nul = piece.indexOf('\0'); nul >= 0)
        piece = piece.first(nul);
    out.append(piece);
}

} // namespace

Tokenizer::Tokenizer(fts5_api *fts5)
{
    void *context = nullptr;
    auto api = std::make_unique<fts5_tokenizer>();
    if (!fts5 || fts5->xFindTokenizer(fts5, "unicode61", &context, api.get()) != SQLITE_OK
        || api->xCreate(context, nullptr, 0, &m_tokenizer) != SQLITE_OK)
        throw sqlite::Error(QStringLiteral("FTS5's unicode61 tokenizer is not available"));
    m_api = api.release();
}

Tokenizer::~Tokenizer()
{
    if (m_tokenizer)
        m_api->xDelete(m_tokenizer);
    delete m_api;
}

void Tokenizer::tokenize(QByteArrayView text, const std::function<bool(int, int)> &token) const
{
    Tokens context{&token};
    m_api->xTokenize(m_tokenizer, &context, FTS5_TOKENIZE_DOCUMENT | FTS5_TOKENIZE_AUX, text.data(), int(text.size()), onToken);
}

int Tokenizer::count(QByteArrayView phrase) const
{
    int tokens = 0;
    const std::function<bool(int, int)> counting = [&tokens](int, int) {
        ++tokens;
        return true;
    };
    Tokens context{&counting};
    m_api->xTokenize(m_tokenizer, &context, FTS5_TOKENIZE_QUERY, phrase.data(), int(phrase.size()), onToken);
    return tokens;
}

QString snippet(const SnippetSource &source, const Tokenizer &tokenizer)
{
    const std::vector<Instance> &instances = source.instances;
    if (instances.empty())
        return {};
    int maxPhrase = 1;
    for (int size : source.phraseSizes)
        maxPhrase = std::max(maxPhrase, size);
    std::vector<char> seen(source.phraseSizes.size());

    // The best window over every column with a match: its score, column and first token.
    int bestScore = 0;
    int bestColumn = 0;
    int bestStart = 0;
    std::array<ColumnTokens, columnCount> tokens;
    const Instance *const all = instances.data();
    const Instance *const allEnd = all + instances.size();
    for (const Instance *begin = all; begin != allEnd;) {
        const int column = begin->column;
        const Instance *end = begin;
        while (end != allEnd && end->column == column)
            ++end;
        if (column < 0 || column >= columnCount) {
            begin = end;
            continue;
        }
        const int size = source.sizes[std::size_t(column)];
        // Enough tokens for every window the column's matches can choose, and for marking it.
        ColumnTokens &known = tokens[std::size_t(column)];
        known = columnTokens(tokenizer, source.texts[std::size_t(column)], (end - 1)->offset + windowTokens + maxPhrase);
        for (const Instance *at = begin; at != end; ++at) {
            const Window around = scoreWindow(begin, end, at->offset, size, source.phraseSizes, seen);
            if (around.score > bestScore) {
                bestScore = around.score;
                bestColumn = column;
                bestStart = around.start;
            }
            const std::vector<int> &sentences = known.sentences;
            if (sentences.empty() || size <= windowTokens)
                continue;
            std::size_t sentence = 0;
            while (sentence + 1 < sentences.size() && sentences[sentence + 1] <= at->offset)
                ++sentence;
            const int from = sentences[sentence];
            if (from >= at->offset)
                continue;
            const int score = scoreWindow(begin, end, from, size, source.phraseSizes, seen).score
                            + (from == 0 ? firstSentenceBonus : sentenceBonus);
            if (score > bestScore) {
                bestScore = score;
                bestColumn = column;
                bestStart = from;
            }
        }
        begin = end;
    }

    // The chosen window, its matches marked; a match that starts before it is left unmarked.
    const QByteArrayView text = source.texts[std::size_t(bestColumn)];
    const int columnSize = source.sizes[std::size_t(bestColumn)];
    const int rangeStart = bestStart;
    const int rangeEnd = bestStart + windowTokens - 1;
    ColumnTokens &known = tokens[std::size_t(bestColumn)];
    if (!known.complete && rangeEnd >= int(known.ranges.size()))
        known = columnTokens(tokenizer, text, rangeEnd);

    const Instance *begin = all;
    while (begin != allEnd && begin->column != bestColumn)
        ++begin;
    const Instance *end = begin;
    while (end != allEnd && end->column == bestColumn)
        ++end;
    JoinedMatches match{begin, end, &source.phraseSizes};
    match.advance();
    while (match.start >= 0 && match.start < rangeStart)
        match.advance();

    QByteArray out;
    out.reserve(256);
    if (bestStart > 0)
        out.append(ellipsis);
    qsizetype copied = 0;
    const int lastToken = std::min(rangeEnd, int(known.ranges.size()) - 1);
    for (int position = rangeStart; position <= lastToken; ++position) {
        const auto [start, stop] = known.ranges[std::size_t(position)];
        if (rangeStart && position == rangeStart)
            copied = start;
        if (position == match.start) {
            append(out, text, copied, start - copied);
            out.append(opening);
            copied = start;
        }
        if (position == match.last) {
            if (match.start < rangeStart)
                out.append(opening);
            append(out, text, copied, stop - copied);
            out.append(closing);
            copied = stop;
            match.advance();
        }
        if (position == rangeEnd) {
            append(out, text, copied, stop - copied);
            copied = stop;
            if (position >= match.start && position < match.last)
                out.append(closing);
        }
    }
    if (rangeEnd >= columnSize - 1)
        append(out, text, copied, -1);
    else
        out.append(ellipsis);
    return QString::fromUtf8(out);
}

} // namespace issuetext
