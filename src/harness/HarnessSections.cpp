#include "harness/HarnessSections.h"

#include "harness/HarnessModels.h"

#include <QStringList>

namespace {

QString trimBlanks(const QString &text)
{
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

bool isBlank(const QString &line)
{
    return trimBlanks(line).isEmpty();
}

} // namespace

namespace harnesssections {

QString plainTitle(const QString &heading)
{
    QString out;
    out.reserve(heading.size());
    for (qsizetype i = 0; i < heading.size(); ++i) {
        const QChar c = heading[i];
        if (c == u'\\' && i + 1 < heading.size()) {
            out += heading[++i];
        } else if (c == u'*' || c == u'_' || c == u'`' || c == u'~') {
            continue;
        } else if (c == u'[') {
            // "[text](address)": the text only. A bracket without its address stays as written.
            const qsizetype close = heading.indexOf(u']', i + 1);
            if (close > 0 && close + 1 < heading.size() && heading[close + 1] == u'(') {
                const qsizetype end = heading.indexOf(u')', close + 2);
                if (end > 0) {
                    out += plainTitle(heading.mid(i + 1, close - i - 1));
                    i = end;
                    continue;
                }
            }
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

QList<HarnessDocumentSection> split(const QString &markdown)
{
    QList<HarnessDocumentSection> sections;
    std::optional<QString> title;
    QStringList lines;
    bool fenced = false;
    const auto finish = [&] {
        const QString body = lines.join(u'\n').trimmed();
        if (title || !body.isEmpty())
            sections.append({int(sections.size()), title, body});
        lines.clear();
    };
    for (const QString &line : markdown.split(u'\n')) {
        const QString t = trimBlanks(line);
        if (t.startsWith(QStringLiteral("```")))
            fenced = !fenced;
        if (fenced) {
            lines.append(line);
            continue;
        }
        if (t.startsWith(QStringLiteral("# ")) || t.startsWith(QStringLiteral("## "))) {
            finish();
            qsizetype hashes = 0;
            while (hashes < t.size() && t[hashes] == u'#')
                ++hashes;
            title = plainTitle(trimBlanks(t.mid(hashes)));
            continue;
        }
        if (t == u"---" && std::all_of(lines.cbegin(), lines.cend(), isBlank))
            continue;
        lines.append(line);
    }
    finish();
    return sections;
}

std::optional<QString> linkedDocumentPath(const QString &documentPath, const QString &link)
{
    const HarnessPath split = splitHarnessPath(documentPath);
    QStringList folder = split.path.split(u'/', Qt::SkipEmptyParts);
    if (!folder.isEmpty())
        folder.removeLast();
    QStringList resolved = link.startsWith(u'/') ? QStringList() : folder;
    for (const QString &piece : link.split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u".")
            continue;
        if (piece == u"..") {
            if (resolved.isEmpty())
                return std::nullopt;
            resolved.removeLast();
            continue;
        }
        resolved.append(piece);
    }
    const QString path = resolved.join(u'/');
    return split.repo ? *split.repo + u':' + path : path;
}

} // namespace harnesssections
