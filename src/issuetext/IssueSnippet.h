#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <functional>
#include <vector>

struct fts5_api;
struct fts5_tokenizer;
struct Fts5Tokenizer;

namespace issuetext {

//! The columns of the fts table, in order.
constexpr int columnCount = 5;

//! One place where a phrase of the query matched a row: the phrase's number in the query, the
//! column and the token offset in it.
struct Instance
{
    int phrase = 0;
    int column = 0;
    int offset = 0;

    friend bool operator==(const Instance &, const Instance &) = default;
};

//! Splits text into tokens exactly where the index does. The index's tokenizer is the porter
//! stemmer over unicode61; the stemmer rewrites a token's text but never moves, adds or drops one,
//! so unicode61 alone gives the same places for less work. Owned by one connection's thread.
class Tokenizer final
{
public:
    //! Throws sqlite::Error when FTS5 has no unicode61 tokenizer.
    explicit Tokenizer(fts5_api *fts5);
    ~Tokenizer();
    Tokenizer(const Tokenizer &) = delete;
    Tokenizer &operator=(const Tokenizer &) = delete;

    //! Calls `token(start, end)` with the byte range of each token in order, while it returns true.
    void tokenize(QByteArrayView text, const std::function<bool(int, int)> &token) const;
    //! How many tokens a phrase of a match expression has (0: the phrase matches nothing and FTS5
    //! leaves it out).
    int count(QByteArrayView phrase) const;

private:
    fts5_tokenizer *m_api = nullptr;
    Fts5Tokenizer *m_tokenizer = nullptr;
};

//! What an excerpt is made from: one row's texts and its matches.
struct SnippetSource
{
    //! UTF-8 text of each column (only those with instances are read).
    std::array<QByteArrayView, columnCount> texts;
    //! Each column's length in tokens, as the index recorded it.
    std::array<int, columnCount> sizes{};
    //! Every match in the row, ordered by column, offset, then phrase.
    std::vector<Instance> instances;
    //! Each phrase's length in tokens, by phrase number.
    std::vector<int> phraseSizes;
};

//! The excerpt FTS5's snippet(fts, -1, '[[', ']]', '', 16) gives for the row: the window of at
//! most 16 tokens that holds the most distinct phrases (a window from the start of a sentence
//! before a match earns a bonus) in the column where that window is best, with every match in it
//! marked. Made from the row's texts and matches alone, so that only the shown hits pay for one.
QString snippet(const SnippetSource &source, const Tokenizer &tokenizer);

} // namespace issuetext
