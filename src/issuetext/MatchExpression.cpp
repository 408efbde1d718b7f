#include "issuetext/MatchExpression.h"

#include <QChar>
#include <QStringList>

#include <string>
#include <string_view>

namespace issuetext {

namespace {

// What a word may keep. Everything else, FTS5's syntax characters included, is dropped.
bool isTokenCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == U'_' || c == U'-' || c == U'.';
}

bool isTrimmed(char32_t c)
{
    return c == U'-' || c == U'.';
}

QString cleaned(std::u32string_view word)
{
    std::u32string kept;
    kept.reserve(word.size());
    for (const char32_t c : word)
        if (isTokenCharacter(c))
            kept.push_back(c);
    std::u32string_view view(kept);
    while (!view.empty() && isTrimmed(view.front()))
        view.remove_prefix(1);
    while (!view.empty() && isTrimmed(view.back()))
        view.remove_suffix(1);
    return QString::fromUcs4(view.data(), qsizetype(view.size()));
}

//! The cleaned words of `text`, split at any Unicode whitespace; empty ones are left out.
QStringList words(std::u32string_view text)
{
    QStringList out;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !QChar::isSpace(text[i]))
            continue;
        if (i > start) {
            QString word = cleaned(text.substr(start, i - start));
            if (!word.isEmpty())
                out.append(std::move(word));
        }
        start = i + 1;
    }
    return out;
}

void addPrefixTerms(std::u32string_view text, QStringList &terms)
{
    for (const QString &word : words(text))
        terms.append(QLatin1Char('"') + word + QStringLiteral("\"*"));
}

} // namespace

std::optional<QString> matchExpression(QStringView typed)
{
    std::optional<QStringList> phrases = matchPhrases(typed);
    if (!phrases)
        return std::nullopt;
    return phrases->join(u' ');
}

std::optional<QStringList> matchPhrases(QStringView typed)
{
    // Code points, so that letters outside the Basic Multilingual Plane are told apart properly.
    const std::u32string text = typed.toString().toStdU32String();
    const std::u32string_view all(text);
    QStringList terms;
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = all.find(U'"', from);
        if (open == std::u32string_view::npos)
            break;
        addPrefixTerms(all.substr(from, open - from), terms);
        const std::size_t close = all.find(U'"', open + 1);
        if (close == std::u32string_view::npos) {
            // A quote without its partner is dropped; what follows it is plain words.
            from = open + 1;
            continue;
        }
        const QStringList phrase = words(all.substr(open + 1, close - open - 1));
        if (!phrase.isEmpty())
            terms.append(u'"' + phrase.join(u' ') + u'"');
        from = close + 1;
    }
    addPrefixTerms(all.substr(from), terms);
    if (terms.isEmpty())
        return std::nullopt;
    return terms;
}

} // namespace issuetext
