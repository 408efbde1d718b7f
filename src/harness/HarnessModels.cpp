/*
 * Answers questions about parsed harness documents and the indexes that hold them: status labels,
 * Markdown bodies, which documents name an issue, and web addresses. An index can be merged with
 * others, whose document paths then carry their repository as a prefix; splitHarnessPath() takes
 * that prefix off again. References without a repository are resolved through primaryRepository(),
 * which counts the repositories named across the whole index. These methods change nothing in the
 * object they are called on.
 */
#include "harness/HarnessModels.h"

#include "foundation/TrimBlanks.h"
#include "harness/HarnessReferences.h"

#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace harness {

QString kindTitle(HarnessKind kind)
{
    return QString::fromUtf8(json::enumName(kind, harnessKindNames));
}

bool serves(const HarnessConfig &harness, const QString &fullName)
{
    if (!harness.repos)
        return false;
    // "acme/web" is matched by an entry "ACME/Web" as well as by a bare "web". An unset list
    // serves nothing.
    const QString lower = fullName.toLower();
    const QStringList parts = lower.split(u'/', Qt::SkipEmptyParts);
    const QString last = parts.isEmpty() ? QString() : parts.last();
    return std::any_of(harness.repos->cbegin(), harness.repos->cend(), [&](const QString &entry) {
        const QString e = entry.toLower();
        return e == lower || e == last;
    });
}

} // namespace harness

namespace {

// Where each user-perceived character ends.
QList<qsizetype> graphemeStarts(const QString &text)
{
    QList<qsizetype> starts;
    // Counting graphemes keeps a cut from splitting a surrogate pair or a combined character. The
    // first boundary found lies past the start, so entry n - 1 is where character n ends.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at != -1 && at <= text.size(); at = finder.toNextBoundary())
        starts.append(at);
    return starts;
}

// `text` whole when it has fewer than `cutFrom` characters, else its first `keep`, trimmed, and "...".
QString cutAt(const QString &text, qsizetype keep, qsizetype cutFrom)
{
    const QList<qsizetype> ends = graphemeStarts(text);
    if (ends.size() < cutFrom)
        return text;
    // `keep` must be at least 1 and no more than `cutFrom`, or the index would fall outside the
    // list.
    return trimSpacesAndTabs(QStringView(text).left(ends[keep - 1])) + QStringLiteral("...");
}

} // namespace

std::optional<QString> HarnessDocument::statusLabel() const
{
    if (!status)
        return std::nullopt;
    QString text = trimSpacesAndTabs(*status);
    if (text.isEmpty())
        return std::nullopt;
    text.remove(QStringLiteral("**"));
    const QString lower = text.toLower();
    if (lower == u"complete" || lower == u"completed" || lower == u"done")
        return QStringLiteral("Done");
    if (lower == u"not started")
        return QStringLiteral("Not started");
    if (lower == u"wont-fix" || lower == u"won't fix")
        return QStringLiteral("Won't fix");
    // Only an all-lowercase single word is taken as a slug: "in-progress" becomes "In progress",
    // while "Blocked by sign-in" keeps its hyphen.
    if (text == lower && !text.contains(u' '))
        text.replace(u'-', u' ');
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    // Lengths 31 and 32 stay whole, since 30 characters and "..." would be no shorter; the cut
    // starts at 33.
    return cutAt(text, 30, 33);
}

std::optional<QString> HarnessDocument::shortStatus() const
{
    std::optional<QString> label = statusLabel();
    if (!label)
        return label;
    qsizetype end = 0;
    const auto isSeparator = [](QChar c) { return c == u'.' || c == u',' || c == u';' || c == u':' || c == u'('; };
    // The first non-empty piece between separators.
    qsizetype start = 0;
    // Leading separators are skipped, so "(draft) v2" gives "draft". A label made of separators
    // alone is left as it is.
    while (start < label->size() && isSeparator(label->at(start)))
        ++start;
    if (start < label->size()) {
        end = start;
        while (end < label->size() && !isSeparator(label->at(end)))
            ++end;
        *label = trimSpacesAndTabs(QStringView(*label).mid(start, end - start));
    }
    return cutAt(*label, 15, 17);
}

QList<HarnessReference> HarnessDocument::subjectReferences() const
{
    QList<HarnessReference> out;
    std::copy_if(references.cbegin(), references.cend(), std::back_inserter(out),
                 [](const HarnessReference &r) { return r.isSubject; });
    return out;
}

QString HarnessDocument::lastPathComponent() const
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.isEmpty() ? path : parts.last();
}

QString HarnessDocument::body() const
{
    QString bodyText = text;
    if (text.startsWith(u"---\n")) {
        // The front matter counts only when a closing "---" line follows; otherwise the whole text
        // is the body. The 5 added below is the length of "\n---\n".
        const qsizetype close = text.indexOf(u"\n---\n", 4);
        if (close >= 0)
            bodyText = text.mid(close + 5);
    }
    QStringList lines = bodyText.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = trimSpacesAndTabs(lines[i]);
        if (t.isEmpty())
            continue;
        // Only the first line that isn't blank can be the repeated title; a later heading with the
        // same text stays.
        if (t == QStringLiteral("# ") + title) {
            lines.removeAt(i);
            return lines.join(u'\n');
        }
        break;
    }
    return bodyText;
}

QString HarnessDocument::linkedBody(const std::optional<QString> &defaultRepository) const
{
    QStringList lines = body().split(u'\n');
    bool inFence = false;
    for (QString &line : lines) {
        // A fence line flips the state and is itself left untouched.
        if (trimSpacesAndTabs(line).startsWith(u"```")) {
            inFence = !inFence;
            continue;
        }
        if (!inFence)
            line = harnesstext::linkIssueReferencesInLine(line, defaultRepository);
    }
    return lines.join(u'\n');
}

bool HarnessIndex::sameContent(const HarnessIndex &other) const
{
    // fetchedAt is left out on purpose of the comparison. A new field has to be added here by hand
    // to count as content.
    return parserVersion == other.parserVersion && repo == other.repo && requestedBranch == other.requestedBranch
        && branch == other.branch && commit == other.commit && documents == other.documents && dataFiles == other.dataFiles;
}

QList<HarnessDocument> HarnessIndex::documentsOfKind(HarnessKind kind) const
{
    QList<HarnessDocument> out;
    std::copy_if(documents.cbegin(), documents.cend(), std::back_inserter(out),
                 [kind](const HarnessDocument &d) { return d.kind == kind; });
    return out;
}

const HarnessDocument *HarnessIndex::documentAtPath(const QString &path) const
{
    const auto it = std::find_if(documents.cbegin(), documents.cend(),
                                 [&path](const HarnessDocument &d) { return d.path == path; });
    // The pointer leads into `documents` and is good only while this index lives and its list is
    // unchanged.
    return it == documents.cend() ? nullptr : &*it;
}

std::optional<QString> HarnessIndex::primaryRepository() const
{
    QHash<QString, qsizetype> counts;
    for (const HarnessDocument &document : documents)
        for (const HarnessReference &reference : document.references)
            if (reference.repo)
                ++counts[*reference.repo];
    // Ties go to the first in text order, so the answer does not depend on the table's order.
    std::optional<QString> best;
    // Counts start at 1, so the first entry always beats this 0; the result is none when no
    // reference names a repository.
    qsizetype bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount || (it.value() == bestCount && best && it.key() < *best)) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

QList<HarnessMatch> HarnessIndex::matches(const QString &repository, qint64 number) const
{
    const std::optional<QString> primary = primaryRepository();
    QList<HarnessMatch> out;
    for (const HarnessDocument &document : documents) {
        bool found = false, subject = false;
        for (const HarnessReference &reference : document.references) {
            // A bare number belongs to the primary repository: with "acme/web" as primary, a
            // reference to 12 matches acme/web's issue 12.
            const std::optional<QString> &repo = reference.repo ? reference.repo : primary;
            if (reference.number == number && repo && *repo == repository) {
                found = true;
                subject = subject || reference.isSubject;
            }
        }
        // A document is listed once however many of its references match, and as a subject if one
        // of those is.
        if (found)
            out.append({document, subject});
    }
    std::stable_sort(out.begin(), out.end(), [](const HarnessMatch &a, const HarnessMatch &b) {
        if (a.isSubject != b.isSubject)
            return a.isSubject;
        return a.document.path < b.document.path;
    });
    return out;
}

std::optional<QUrl> HarnessIndex::documentURL(const HarnessDocument &document, const QUrl &webRoot) const
{
    const HarnessPath split = splitHarnessPath(document.path);
    const QString repository = split.repo ? *split.repo : repo;
    // `branch` is this index's own, so a document from another harness uses "HEAD", its
    // repository's default branch.
    const QString ref = split.repo ? QStringLiteral("HEAD") : branch;
    // The path goes in as it stands: a "#", "?" or "%" in a file's or branch's name is part of
    // that name, not the start of a fragment, a query or an escape.
    QUrl url = webRoot;
    // The root may have a path of its own. With an empty one the result is
    // "/acme/harness/blob/main/plans/a.md".
    QString root = webRoot.path(QUrl::FullyDecoded);
    if (!root.endsWith(u'/'))
        root += u'/';
    url.setQuery(QString());
    url.setFragment(QString());
    url.setPath(root + repository + QStringLiteral("/blob/") + ref + u'/' + split.path, QUrl::DecodedMode);
    if ((!webRoot.isEmpty() && !webRoot.isValid()) || !url.isValid())
        return std::nullopt;
    return url;
}

HarnessIndex HarnessIndex::merged(const QList<HarnessIndex> &others) const
{
    HarnessIndex out = *this;
    for (const HarnessIndex &other : others) {
        // Taken by value, because the path is rewritten and `others` must stay as it is. The added
        // documents follow in the order given, so the merged list as a whole is not sorted by
        // path.
        for (HarnessDocument document : other.documents) {
            document.path = other.repo + u':' + document.path;
            out.documents.append(std::move(document));
        }
    }
    return out;
}

HarnessPath splitHarnessPath(const QString &path)
{
    const qsizetype colon = path.indexOf(u':');
    // A colon marks a repository only when a slash stands before it: "acme/ops:plans/a.md" splits,
    // "note: a.md" does not.
    if (colon >= 0 && QStringView(path).left(colon).contains(u'/'))
        return {path.left(colon), path.mid(colon + 1)};
    return {std::nullopt, path};
}
