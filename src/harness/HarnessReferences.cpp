/*
 * Finds issue references in plain text and turns them into Markdown links, with small helpers for
 * splitting lines and table rows. findIssueReferences() collects references as data, and
 * mergedReferences() removes duplicates and sorts them. linkIssueReferencesInLine() rewrites a
 * line by its own, stricter scan, and parseIssueLink() reads the addresses it writes back into
 * repository and number. The functions share no state; the scanners work on positions in the text
 * and are built on runEnd(), repoAt() and prdAt().
 */
#include "harness/HarnessReferences.h"

#include <QHash>

#include <algorithm>

namespace harnesstext {

namespace {

// Covers Unicode spaces such as the no-break space as well as tab, but no line breaks.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A word character as the common regular-expression engines count it without Unicode rules.
bool isWordChar(QChar c)
{
    return isAsciiAlnum(c) || c == u'_';
}

bool isOwnerChar(QChar c)
{
    return isAsciiAlnum(c) || c == u'-';
}

bool isNameChar(QChar c)
{
    return isAsciiAlnum(c) || c == u'.' || c == u'_' || c == u'-';
}

// The first position from `from` on whose character fails the test, or the text's end. A result
// equal to `from` means an empty run, which callers use as "nothing here".
qsizetype runEnd(QStringView text, qsizetype from, bool (*test)(QChar))
{
    while (from < text.size() && test(text[from]))
        ++from;
    return from;
}

// None when the digits do not fit 64 bits; leading zeros are dropped, so "007" is 7.
std::optional<qint64> number(QStringView digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// "owner/name" starting at `start` (an owner's first character): where the name ends, or -1. The
// owner is the whole run of owner characters, since '/' is not one of them.
struct RepoSpan
{
    qsizetype slash = -1;
    // Stays -1 when no repository was found; callers test this field.
    qsizetype end = -1;
};
// `start` must lie inside the text and `ownerEnd` must be the end of the owner run there. In
// "acme/tool#12" the start 0 and owner end 4 give slash 4 and end 9.
RepoSpan repoAt(QStringView text, qsizetype start, qsizetype ownerEnd)
{
    if (!isAsciiAlnum(text[start]) || ownerEnd >= text.size() || text[ownerEnd] != u'/')
        return {};
    const qsizetype nameEnd = runEnd(text, ownerEnd + 1, isNameChar);
    if (nameEnd == ownerEnd + 1)
        return {};
    return {ownerEnd, nameEnd};
}

// The separator of the repository form at `at`: its length, or 0.
qsizetype separatorAt(QStringView text, qsizetype at)
{
    // The name run before `at` stops at "#" and "/", so each of the forms begins exactly here. In
    // "acme/tool/issues/12" `at` is 9, the length 8, and the digits start at 17.
    const QStringView rest = text.mid(at);
    if (rest.startsWith(u'#'))
        return 1;
    if (rest.startsWith(u"/issues/"))
        return 8;
    if (rest.startsWith(u"/pull/"))
        return 6;
    return 0;
}

bool containsPrd(QStringView text)
{
    return text.contains(u"prd-", Qt::CaseInsensitive);
}

// "PRD-<digits>" at `at`, between word boundaries: where the digits start and end, or none.
std::optional<std::pair<qsizetype, qsizetype>> prdAt(QStringView text, qsizetype at)
{
    // At least one character has to follow the four of "prd-", so the slice below is full length.
    // "XPRD-12" is refused for the letter in front, while "my-PRD-12" passes because "-" is no
    // word character.
    if (at + 4 >= text.size() || (at > 0 && isWordChar(text[at - 1])))
        return std::nullopt;
    if (text.mid(at, 4).compare(u"prd-", Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const qsizetype digitsEnd = runEnd(text, at + 4, isDigit);
    // "PRD-12a" is refused as a whole, not cut down to 12.
    if (digitsEnd == at + 4 || (digitsEnd < text.size() && isWordChar(text[digitsEnd])))
        return std::nullopt;
    return std::pair{at + 4, digitsEnd};
}

} // namespace

QString trimmed(QStringView text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

// Splits at every single break character, so the result has one entry more than there are breaks:
// empty text gives one empty line, and "a\r\nb" gives "a", an empty line and "b".
QStringList lines(QStringView text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            out.append(text.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    out.append(text.mid(start).toString());
    return out;
}

// Empty for a line that does not begin with "|" after trimming. Blank cells are dropped, so "| a |
// | b |" gives "a" and "b", and a position in the list need not be the column number.
QStringList tableCells(QStringView line)
{
    const QString t = trimmed(line);
    if (!t.startsWith(u'|'))
        return {};
    QStringList cells;
    // The pieces are views into `t`, which therefore has to stay alive through the loop.
    for (const QStringView piece : QStringView(t).split(u'|', Qt::SkipEmptyParts)) {
        QString cell = trimmed(piece);
        if (!cell.isEmpty())
            cells.append(std::move(cell));
    }
    return cells;
}

QList<HarnessReference> findIssueReferences(QStringView text, bool isSubject)
{
    // Cheap tests first: a text with none of the markers is not scanned at all.
    const bool repositoryForm = text.contains(u'#') || text.contains(u"/issues/") || text.contains(u"/pull/");
    const bool prdForm = containsPrd(text);
    QList<HarnessReference> out;
    if (!repositoryForm && !prdForm)
        return out;

    // Left to right without overlap. A failed start fails the same way for every later start in
    // its owner run, so the scan moves past the run: one pass over the text.
    qsizetype i = 0;
    while (i < text.size()) {
        if (!isAsciiAlnum(text[i])) {
            ++i;
            continue;
        }
        const qsizetype ownerEnd = runEnd(text, i, isOwnerChar);
        const RepoSpan repo = repoAt(text, i, ownerEnd);
        if (repo.end >= 0) {
            const qsizetype separator = separatorAt(text, repo.end);
            const qsizetype digitsStart = repo.end + separator;
            // Without a separator the digit range is left empty, so the test below fails and the
            // scan moves on.
            const qsizetype digitsEnd = separator ? runEnd(text, digitsStart, isDigit) : digitsStart;
            if (digitsEnd > digitsStart) {
                if (const auto value = number(text.mid(digitsStart, digitsEnd - digitsStart)))
                    out.append({text.mid(i, repo.end - i).toString(), *value, isSubject});
                // Moves past the digits even when the number was too large to keep.
                i = digitsEnd;
                continue;
            }
        }
        // Only the owner run is passed, not the name, because the name may be the owner of the
        // next pair: in "a/b/c#5" the start at "a" fails, and the one at "b" finds "b/c" with 5.
        i = std::max(ownerEnd, i + 1);
    }

    if (prdForm) {
        // A pass of its own, so these references follow all repository forms in the result
        // whatever their place in the text. They carry no repository.
        for (qsizetype at = 0; at < text.size(); ++at) {
            if (const auto digits = prdAt(text, at)) {
                if (const auto value = number(text.mid(digits->first, digits->second - digits->first)))
                    out.append({std::nullopt, *value, isSubject});
                // The loop's own step then lands on the first character after the digits.
                at = digits->second - 1;
            }
        }
    }
    return out;
}

// One entry for each repository and number, marked as subject if any of its duplicates was. A
// reference without a repository has a key such as "#12" and stays apart from "acme/tool#12".
QList<HarnessReference> mergedReferences(const QList<HarnessReference> &references)
{
    QList<HarnessReference> out;
    QHash<QString, qsizetype> byKey;
    for (const HarnessReference &reference : references) {
        const QString key = reference.repo.value_or(QString()) + u'#' + QString::number(reference.number);
        const auto it = byKey.constFind(key);
        if (it == byKey.cend()) {
            // The map holds positions in `out`, which stay right because sorting starts only after
            // the loop.
            byKey.insert(key, out.size());
            out.append(reference);
        } else if (reference.isSubject) {
            out[*it].isSubject = true;
        }
    }
    // A missing repository compares as empty text and so comes first; then repositories by exact
    // letter case, and numbers by value, 9 before 12.
    std::sort(out.begin(), out.end(), [](const HarnessReference &a, const HarnessReference &b) {
        const int order = QString::compare(a.repo.value_or(QString()), b.repo.value_or(QString()), Qt::CaseSensitive);
        return order != 0 ? order < 0 : a.number < b.number;
    });
    return out;
}

// Links "owner/name#12", and with a default repository also "#12" and "PRD-12". Code spans,
// existing links and web addresses are stepped over and copied unchanged. The text is scanned once
// from left to right, and at each position the first form that fits decides how far to jump.
QString linkIssueReferencesInLine(const QString &line, const std::optional<QString> &defaultRepository)
{
    const QStringView text(line);
    // The address forms with "/issues/" or "/pull/" are not linked here, so they do not count as a
    // reason to scan.
    if (!text.contains(u'#') && !containsPrd(text))
        return line;

    QString out;
    qsizetype copied = 0;
    // Copies the text since the last replacement, then writes the link with the original words as
    // its label. `repo` must contain a "/", which both callers check; for "see #12" with the
    // default "acme/tool" the label is "#12" and the address ends in "acme/tool/12".
    const auto replace = [&](qsizetype start, qsizetype end, const QString &repo, QStringView digits) {
        out += text.mid(copied, start - copied);
        const int slash = int(repo.indexOf(u'/'));
        out += u'[';
        out += text.mid(start, end - start);
        out += QStringLiteral("](dovrin-issue://");
        out += QStringView(repo).left(slash);
        out += u'/';
        out += QStringView(repo).mid(slash + 1);
        out += u'/';
        out += digits;
        out += u')';
        copied = end;
    };
    // Where the next closing character lies from a position on, kept between starts so that a
    // line of many unclosed openers is still read once.
    qsizetype nextBacktick = -2, nextBracket = -2, nextParen = -2;
    // -2 means not searched yet and -1 that none is left. A stored position at or after `from` is
    // still the nearest one, because the starts only move forward.
    const auto nextFrom = [&text](qsizetype &cached, QChar c, qsizetype from) {
        if (cached == -1 || (cached >= from))
            return cached;
        cached = text.indexOf(c, from);
        return cached;
    };
    // The repository run a start inside an owner run ends in, worked out once per run.
    qsizetype runOwnerEnd = -1;
    RepoSpan runRepo;

    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // A code span.
        if (c == u'`') {
            const qsizetype close = nextFrom(nextBacktick, u'`', i + 1);
            // An unclosed backtick is an ordinary character, and the text after it is still
            // searched for references.
            if (close >= 0) {
                i = close + 1;
                continue;
            }
        }
        // A Markdown link: "[…](…)".
        if (c == u'[') {
            const qsizetype close = nextFrom(nextBracket, u']', i + 1);
            // The "(" has to follow the bracket directly: in "[x] (#12)" there is no link, so the
            // number is still found.
            if (close >= 0 && close + 1 < text.size() && text[close + 1] == u'(') {
                const qsizetype end = nextFrom(nextParen, u')', close + 2);
                if (end >= 0) {
                    i = end + 1;
                    continue;
                }
            }
        }
        // A web address, with or without angle brackets.
        {
            // For "<" the scheme is looked for one character later, and the closing ">" is then
            // skipped together with the address.
            const qsizetype schemeAt = c == u'<' ? i + 1 : i;
            const QStringView rest = text.mid(std::min(schemeAt, text.size()));
            const qsizetype scheme = rest.startsWith(u"https://") ? 8 : rest.startsWith(u"http://") ? 7 : 0;
            if (scheme) {
                qsizetype end = schemeAt + scheme;
                while (end < text.size()) {
                    const QChar e = text[end];
                    if (e == u')' || e == u'>' || e == u' ' || e == u'\t' || e == u'\n' || e == u'\v' || e == u'\f'
                        || e == u'\r')
                        break;
                    ++end;
                }
                // A bare scheme with nothing behind it is not treated as an address.
                if (end > schemeAt + scheme) {
                    if (end < text.size() && text[end] == u'>')
                        ++end;
                    i = end;
                    continue;
                }
            }
        }
        // "owner/name#12" or "#12", not right after a word character, "/" or "#".
        const bool startAllowed = i == 0 || !(isWordChar(text[i - 1]) || text[i - 1] == u'/' || text[i - 1] == u'#');
        if (startAllowed) {
            qsizetype hashAt = -1;
            qsizetype repoStart = -1;
            if (isAsciiAlnum(c)) {
                // Starts within one owner run share its end and the repository behind it, so both
                // are reused until the scan passes the run. In "foo-bar/baz" the start at "bar"
                // reads nothing again.
                if (runOwnerEnd <= i) {
                    runOwnerEnd = runEnd(text, i, isOwnerChar);
                    runRepo = repoAt(text, i, runOwnerEnd);
                }
                if (runRepo.end >= 0 && runRepo.end < text.size() && text[runRepo.end] == u'#') {
                    hashAt = runRepo.end;
                    repoStart = i;
                }
            } else if (c == u'#') {
                hashAt = i;
            }
            if (hashAt >= 0) {
                const qsizetype digitsEnd = runEnd(text, hashAt + 1, isDigit);
                // The digits must end at a word boundary: "#12a" stays plain text, "#12." is
                // linked.
                if (digitsEnd > hashAt + 1 && (digitsEnd == text.size() || !isWordChar(text[digitsEnd]))) {
                    const QStringView digits = text.mid(hashAt + 1, digitsEnd - hashAt - 1);
                    const std::optional<QString> repo = repoStart >= 0
                        ? std::optional(text.mid(repoStart, hashAt - repoStart).toString())
                        : defaultRepository;
                    // Only the default repository can fail this test, as one read from the text
                    // has its "/".
                    if (repo && repo->contains(u'/'))
                        replace(i, digitsEnd, *repo, digits);
                    // Skipped even when nothing was linked, so a "#12" without a default
                    // repository is left as written.
                    i = digitsEnd;
                    continue;
                }
            }
        }
        // "PRD-12".
        if (c == u'P' || c == u'p') {
            // Reached only when no "#" form matched here, so "PRD-12/x#3" is taken as a repository
            // reference.
            if (const auto digits = prdAt(text, i)) {
                if (defaultRepository && defaultRepository->contains(u'/'))
                    replace(i, digits->second, *defaultRepository, text.mid(digits->first, digits->second - digits->first));
                i = digits->second;
                continue;
            }
        }
        ++i;
    }
    // A replacement ends after at least one character, so 0 means none was made.
    if (copied == 0)
        return line;
    out += text.mid(copied);
    return out;
}

std::optional<IssueLink> parseIssueLink(const QString &link)
{
    const QString scheme = QStringLiteral("dovrin-issue://");
    if (!link.startsWith(scheme))
        return std::nullopt;
    const QStringList parts = link.mid(scheme.size()).split(u'/', Qt::SkipEmptyParts);
    // Owner, name and number, with empty pieces ignored.
    if (parts.size() != 3)
        return std::nullopt;
    // A whole decimal number, with one optional sign in front: a hand-written "+12" is issue 12.
    const QString &text = parts[2];
    const qsizetype digits = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    // Refuses a lone sign and anything but ASCII digits before the conversion, which by itself
    // also accepts surrounding spaces.
    if (text.size() == digits || !std::all_of(text.cbegin() + digits, text.cend(), isDigit))
        return std::nullopt;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // Digits alone may still be too large for 64 bits.
    if (!ok)
        return std::nullopt;
    return IssueLink{parts[0] + u'/' + parts[1], number};
}

} // namespace harnesstext
