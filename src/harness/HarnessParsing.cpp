/*
 * Turns the path and text of a Markdown document into a HarnessDocument, and classifies paths by
 * the folder they sit in. parseDocument draws on most of the helpers: it splits the text into
 * lines, reads the front matter block at the top, then walks the lines for title, status, issue
 * references and checkboxes. Explicit front matter outranks what is inferred from the path or
 * body, except for the title, date and module, which never consult front matter keys. The
 * functions keep no state between calls, and unusable input mostly shows up as an empty optional
 * instead of an error.
 */
#include "harness/HarnessParsing.h"

#include "harness/HarnessReferences.h"

#include <QDate>
#include <QTimeZone>

namespace harnessparse {

using harnesstext::trimmed;

namespace {

bool startsWithBlankOrTab(const QString &line)
{
    return line.startsWith(u' ') || line.startsWith(u'\t');
}

} // namespace

// Decides by the first path segment, so plans/a/b.md is a plan however deep it lies, while a bare
// plans.md at the root has no kind. Matching is case-sensitive throughout.
std::optional<HarnessKind> kindForPath(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || !path.endsWith(u".md"))
        return std::nullopt;
    // These names are excluded at every depth, before the folder is looked at.
    const QString &last = parts.last();
    if (last == u"README.md" || last.startsWith(u'_'))
        return std::nullopt;
    const QString &top = parts.first();
    if (top == u"plans")
        return HarnessKind::plans;
    // A plans folder nested at any level wins over the requirements root:
    // requirements/auth/plans/x.md is a plan, requirements/auth/x.md a requirement.
    if (top == u"requirements")
        return parts.contains(QStringLiteral("plans")) ? HarnessKind::plans : HarnessKind::requirements;
    if (top == u"findings")
        return HarnessKind::findings;
    if (top == u"skills")
        return HarnessKind::skills;
    if (top == u"prompts")
        return HarnessKind::prompts;
    return std::nullopt;
}

// Expects the singular word in any letter case, unlike the plural folder names used for paths. An
// unknown word gives nullopt, which lets parseDocument keep the kind it already has.
std::optional<HarnessKind> kindFromTypeWord(const QString &word)
{
    const QString lower = word.toLower();
    if (lower == u"plan")
        return HarnessKind::plans;
    if (lower == u"requirement")
        return HarnessKind::requirements;
    if (lower == u"finding")
        return HarnessKind::findings;
    if (lower == u"skill")
        return HarnessKind::skills;
    if (lower == u"prompt")
        return HarnessKind::prompts;
    return std::nullopt;
}

// Reads a value as a single text: a list yields its first item and drops the rest, and an empty
// list or text counts as absent.
std::optional<QString> asText(const FrontMatterValue &value)
{
    if (const auto *list = std::get_if<QStringList>(&value))
        return list->isEmpty() ? std::nullopt : std::optional(list->first());
    const QString &text = std::get<QString>(value);
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The counterpart of asText: a scalar becomes a one-item list, and empty text becomes an empty
// list, not a list holding an empty string.
QStringList asList(const FrontMatterValue &value)
{
    if (const auto *list = std::get_if<QStringList>(&value))
        return *list;
    const QString &text = std::get<QString>(value);
    return text.isEmpty() ? QStringList() : QStringList{text};
}

// Strips one matching outer pair after trimming; escapes inside are left as they are. The size
// check keeps a lone quote character from being treated as both ends of a pair.
QString unquote(const QString &value)
{
    QString t = trimmed(value);
    if (t.size() >= 2 && t.front() == t.back() && (t.front() == u'"' || t.front() == u'\''))
        return t.mid(1, t.size() - 2);
    return t;
}

// Reads a small line-based subset of YAML. Without an opening --- on the first line, or if no
// closing --- follows, the result is nullopt, so a partly filled map never escapes.
std::optional<FrontMatter> parseFrontMatter(const QStringList &lines)
{
    if (lines.isEmpty() || trimmed(lines.first()) != u"---")
        return std::nullopt;
    FrontMatter map;
    std::optional<QString> currentKey;
    // An open folded or literal block: its key and lines.
    std::optional<QString> blockKey;
    QStringList blockLines;
    // Stores the collected block and resets it; does nothing when no block is open, so it may be
    // called freely. Folded and literal blocks are both joined with single spaces, and blank lines
    // are dropped first because a null QString compares equal to an empty one.
    const auto closeBlock = [&] {
        if (!blockKey)
            return;
        blockLines.removeAll(QString());
        map.insert(*blockKey, blockLines.join(u' '));
        blockKey.reset();
        blockLines.clear();
    };
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QString &raw = lines[n];
        const QString t = trimmed(raw);
        // The block has to be flushed before returning, or a folded value that ends the front
        // matter would be lost.
        if (t == u"---") {
            closeBlock();
            return map;
        }
        if (blockKey) {
            if (startsWithBlankOrTab(raw) || t.isEmpty()) {
                blockLines.append(t);
                continue;
            }
            // An unindented, non-blank line ends the block. There is no continue here, because
            // that same line may be the next key and must still be parsed below.
            closeBlock();
        }
        if (t.isEmpty() || t.startsWith(u'#'))
            continue;
        // Tests the trimmed line, so indented and flush items both attach to the latest key. A key
        // with no value has already stored an empty list to append to; a scalar stored there is
        // replaced by the list.
        if (t.startsWith(u"- ") && currentKey) {
            const QString item = unquote(t.mid(2));
            auto it = map.find(*currentKey);
            if (it != map.end() && std::holds_alternative<QStringList>(*it))
                std::get<QStringList>(*it).append(item);
            else
                map.insert(*currentKey, QStringList{item});
            continue;
        }
        const qsizetype colon = raw.indexOf(u':');
        // Lines indented with a space are skipped, so nested keys don't appear as top-level ones.
        if (colon < 0 || raw.startsWith(u' '))
            continue;
        const QString key = trimmed(QStringView(raw).left(colon));
        if (key.isEmpty() || key.contains(u' '))
            continue;
        // Only the first colon splits, so "summary: a: b" gives the value "a: b".
        const QString value = trimmed(QStringView(raw).mid(colon + 1));
        currentKey = key;
        if (value == u">" || value == u"|" || value == u">-" || value == u"|-") {
            blockKey = key;
            continue;
        }
        // An inline list such as [a, "b", ] becomes a and b: each piece is trimmed and unquoted,
        // and empty pieces are dropped.
        if (value.startsWith(u'[') && value.endsWith(u']') && value.size() >= 2) {
            QStringList items;
            for (const QStringView piece : QStringView(value).mid(1, value.size() - 2).split(u',', Qt::SkipEmptyParts)) {
                QString item = unquote(trimmed(piece));
                if (!item.isEmpty())
                    items.append(std::move(item));
            }
            map.insert(key, items);
        } else if (!value.isEmpty()) {
            map.insert(key, unquote(value));
        } else {
            map.insert(key, QStringList());
        }
    }
    return std::nullopt;
}

// Looks only at the first ten characters, so text may follow the date. 2024-02-30 has the right
// shape but fails the calendar check. The result is midnight UTC, independent of the local time
// zone.
std::optional<QDateTime> leadingDate(QStringView text)
{
    if (text.size() < 10)
        return std::nullopt;
    const QStringView head = text.left(10);
    // Digits and dashes exactly where yyyy-MM-dd has them, and a real calendar day.
    for (qsizetype i = 0; i < 10; ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? head[i] != u'-' : !(head[i] >= u'0' && head[i] <= u'9'))
            return std::nullopt;
    }
    const QDate day = QDate::fromString(head.toString(), u"yyyy-MM-dd");
    if (!day.isValid())
        return std::nullopt;
    return day.startOfDay(Qt::UTC);
}

// Example: 2024-03-05-fix_login-bug.md loses its extension and date, leaving -fix_login-bug, which
// splits into three words and becomes "Fix login bug". A name holding nothing but a date gives an
// empty title.
QString titleFromFileName(const QString &fileName)
{
    QString rest = fileName.endsWith(u".md") ? fileName.chopped(3) : fileName;
    if (rest.size() >= 10 && leadingDate(rest))
        rest = rest.mid(10);
    QStringList pieces;
    for (const QString &dashed : rest.split(u'-', Qt::SkipEmptyParts))
        pieces.append(dashed.split(u'_', Qt::SkipEmptyParts));
    QString title = pieces.join(u' ');
    if (!title.isEmpty())
        title[0] = title[0].toUpper();
    return title;
}

bool isDataFilePath(const QString &path)
{
    return path.startsWith(u".dovrin/") && path.endsWith(u".json");
}

HarnessDocument parseDocument(const QString &path, const QString &sha, HarnessKind kind, const QString &text)
{
    HarnessDocument doc;
    doc.path = path;
    doc.sha = sha;
    doc.kind = kind;
    doc.text = text;

    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // Needs a folder between the root and the file: requirements/auth/login.md has module auth,
    // requirements/login.md has none.
    if (parts.size() >= 3 && parts.first() == u"requirements")
        doc.module = parts[1];
    // Searches from the file name back towards the root, so a date in the file name beats one on a
    // parent folder.
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        if (parts[i].size() >= 10) {
            if (auto day = leadingDate(parts[i])) {
                doc.date = std::move(day);
                break;
            }
        }
    }

    const QStringList lines = harnesstext::lines(text);
    const std::optional<FrontMatter> front = parseFrontMatter(lines);
    doc.hasFrontMatter = front.has_value();
    // Dereferences front without a check, so it may be called only when front matter was found;
    // the same holds for list_.
    const auto text_ = [&front](const char16_t *key) -> std::optional<QString> {
        const auto it = front->constFind(QString::fromUtf16(key));
        return it == front->cend() ? std::nullopt : asText(*it);
    };
    // Keeps a missing key (nullopt) apart from a key that is present but empty (an empty list).
    const auto list_ = [&front](const char16_t *key) -> std::optional<QStringList> {
        const auto it = front->constFind(QString::fromUtf16(key));
        return it == front->cend() ? std::nullopt : std::optional(asList(*it));
    };
    if (front) {
        if (const auto type = text_(u"type"))
            if (const auto typed = kindFromTypeWord(*type))
                doc.kind = *typed;
        doc.summary = text_(u"summary");
        if (!doc.summary)
            doc.summary = text_(u"description");
        doc.domains = list_(u"domains");
        doc.touches = list_(u"touches");
        doc.dependsOn = list_(u"depends-on");
        doc.requirement = text_(u"requirement");
        doc.branch = text_(u"branch");
        doc.owner = text_(u"owner");
        // Keeps every key in list form, including those copied to their own fields above.
        QMap<QString, QStringList> all;
        for (auto it = front->cbegin(); it != front->cend(); ++it)
            all.insert(it.key(), asList(it.value()));
        doc.frontMatter = std::move(all);
    }

    // The title: the first level-one heading anywhere, front matter included.
    std::optional<QString> title;
    for (const QString &line : lines) {
        const QString t = trimmed(line);
        if (t.startsWith(u"# ")) {
            title = trimmed(QStringView(t).mid(2));
            break;
        }
    }
    doc.title = title ? *title : titleFromFileName(parts.isEmpty() ? path : parts.last());

    std::optional<QString> tableStatus;
    QList<HarnessReference> references;
    bool inFrontMatter = !lines.isEmpty() && lines.first() == u"---";
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString &line = lines[n];
        // The n > 0 test stops the opening --- from being taken as the closing one.
        if (n > 0 && inFrontMatter && trimmed(line) == u"---")
            inFrontMatter = false;
        const QStringList cells = harnesstext::tableCells(line);
        // The first table row labelled status wins; its second cell is held back as a fallback
        // until front matter has been consulted.
        if (!tableStatus && cells.size() >= 2 && cells.first().toLower() == u"status")
            tableStatus = cells[1];

        const QString t = trimmed(line);
        QString key;
        // Takes the lowercased text before the first colon, so "Issues: 12" yields issues.
        for (const QStringView piece : QStringView(t).split(u':')) {
            if (!piece.isEmpty()) {
                key = piece.toString().toLower();
                break;
            }
        }
        const QString firstCell = cells.isEmpty() ? QString() : cells.first().toLower();
        // Marks lines whose label says they are about an issue: a table row by its first cell
        // anywhere, a key only inside front matter. The flag is passed on to the reference search.
        const bool subject = firstCell == u"github" || firstCell == u"issue" || firstCell == u"issues"
            || firstCell == u"ticket"
            || (inFrontMatter && n > 0 && (key == u"github" || key == u"issue" || key == u"issues"));
        references.append(harnesstext::findIssueReferences(line, subject));

        if (t.startsWith(u"- [") || t.startsWith(u"* [")) {
            qsizetype at = 0;
            // Steps over the bullet and spaces to the bracket. "- [x] done" then counts as a task
            // and a finished one, while a link bullet like "- [Guide](...)" counts as neither.
            while (at < t.size() && (t[at] == u'-' || t[at] == u'*' || t[at] == u' '))
                ++at;
            const QStringView box = QStringView(t).mid(at);
            if (box.startsWith(u"[ ]")) {
                ++doc.tasks;
            } else if (box.startsWith(u"[x]") || box.startsWith(u"[X]")) {
                ++doc.tasks;
                ++doc.tasksDone;
            }
        }
    }
    references.append(harnesstext::findIssueReferences(parts.isEmpty() ? path : parts.last(), true));
    // List items under issues sit on lines of their own without the key, so the loop above doesn't
    // flag them as subject; here each is searched again with the flag set.
    if (front) {
        if (const auto it = front->constFind(QStringLiteral("issues")); it != front->cend())
            for (const QString &item : asList(*it))
                references.append(harnesstext::findIssueReferences(item, true));
    }
    doc.references = harnesstext::mergedReferences(references);

    if (front)
        doc.status = text_(u"status");
    // The table value applies only when front matter is absent or gives no non-empty status.
    if (!doc.status)
        doc.status = tableStatus;
    return doc;
}

} // namespace harnessparse
