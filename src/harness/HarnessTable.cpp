#include "harness/HarnessTable.h"

#include "foundation/NaturalOrder.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

const QSet<QString> &unfilteredKeys()
{
    static const QSet<QString> keys{QStringLiteral("type"),     QStringLiteral("summary"),     QStringLiteral("description"),
                                    QStringLiteral("title"),    QStringLiteral("name"),        QStringLiteral("branch"),
                                    QStringLiteral("issues"),   QStringLiteral("prs"),         QStringLiteral("depends-on"),
                                    QStringLiteral("requirement"), QStringLiteral("notion"),   QStringLiteral("github"),
                                    QStringLiteral("issue")};
    return keys;
}

const QStringList &priorityKeys()
{
    static const QStringList keys{QStringLiteral("status"),  QStringLiteral("domains"),  QStringLiteral("owner"),
                                  QStringLiteral("touches"), QStringLiteral("severity"), QStringLiteral("repos")};
    return keys;
}

const QStringList &statusOrder()
{
    static const QStringList order{QStringLiteral("draft"),    QStringLiteral("agreed"),      QStringLiteral("open"),
                                   QStringLiteral("investigating"), QStringLiteral("in-progress"), QStringLiteral("fixing"),
                                   QStringLiteral("blocked"),  QStringLiteral("done"),        QStringLiteral("fixed"),
                                   QStringLiteral("abandoned"), QStringLiteral("wont-fix")};
    return order;
}

// The text before the first ":" once leading colons are skipped; the whole value without one.
QString touchedFile(const QString &value)
{
    qsizetype start = 0;
    while (start < value.size() && value[start] == u':')
        ++start;
    const qsizetype colon = value.indexOf(u':', start);
    return value.mid(start, colon < 0 ? -1 : colon - start);
}

QString lastPiece(const QString &text)
{
    const QStringList pieces = text.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

bool sharesAny(const QSet<QString> &values, const QSet<QString> &chosen)
{
    return std::any_of(chosen.cbegin(), chosen.cend(), [&values](const QString &v) { return values.contains(v); });
}

} // namespace

bool HarnessFilters::anySet() const
{
    return !search.isEmpty() || unlinkedOnly || harness.has_value()
        || std::any_of(picked.cbegin(), picked.cend(), [](const QSet<QString> &set) { return !set.isEmpty(); });
}

namespace harnesstable {

bool isLinkable(HarnessKind kind)
{
    return kind == HarnessKind::plans || kind == HarnessKind::requirements;
}

QString singular(HarnessKind kind)
{
    switch (kind) {
    case HarnessKind::plans: return QStringLiteral("plan");
    case HarnessKind::requirements: return QStringLiteral("requirement");
    case HarnessKind::findings: return QStringLiteral("finding");
    case HarnessKind::skills: return QStringLiteral("skill");
    case HarnessKind::prompts: return QStringLiteral("prompt");
    }
    return {};
}

QString symbol(HarnessKind kind)
{
    switch (kind) {
    case HarnessKind::plans: return QStringLiteral("list.bullet.clipboard");
    case HarnessKind::requirements: return QStringLiteral("doc.text");
    case HarnessKind::findings: return QStringLiteral("magnifyingglass");
    case HarnessKind::skills: return QStringLiteral("wand.and.stars");
    case HarnessKind::prompts: return QStringLiteral("text.bubble");
    }
    return {};
}

QString domainLabel(const QString &domain)
{
    if (domain.size() <= 3)
        return domain.toUpper();
    QString label = domain;
    label.replace(u'-', u' ');
    label[0] = label[0].toUpper();
    return label;
}

QSet<QString> filterValues(const HarnessDocument &document, const QString &key)
{
    QSet<QString> values;
    if (!document.frontMatter)
        return values;
    const auto found = document.frontMatter->constFind(key);
    if (found == document.frontMatter->cend())
        return values;
    const bool touches = key == u"touches";
    for (const QString &entry : *found)
        values.insert(touches ? touchedFile(entry) : entry.toLower());
    return values;
}

bool matchesSearch(const HarnessDocument &document, const QStringList &words)
{
    if (words.isEmpty())
        return true;
    QStringList texts{document.title, document.summary.value_or(QString()), document.path};
    if (document.domains)
        texts.append(*document.domains);
    for (const HarnessReference &reference : document.references)
        texts.append(reference.repo.value_or(QString()) + u'#' + QString::number(reference.number));
    return std::all_of(words.cbegin(), words.cend(), [&texts](const QString &word) {
        return std::any_of(texts.cbegin(), texts.cend(),
                           [&word](const QString &text) { return text.contains(word, Qt::CaseInsensitive); });
    });
}

QString harnessOf(const QString &path, const QString &firstHarness)
{
    const qsizetype colon = path.indexOf(u':');
    if (colon > 0) {
        const QString head = path.left(colon);
        if (head.contains(u'/'))
            return head;
    }
    return firstHarness;
}

QList<HarnessDocument> searched(const HarnessIndex &index, HarnessKind kind, const HarnessFilters &filters,
                                const QString &firstHarness)
{
    const QStringList words = filters.search.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const bool unlinked = filters.unlinkedOnly && isLinkable(kind);
    QList<HarnessDocument> out;
    for (const HarnessDocument &document : index.documents) {
        if (document.kind != kind || !document.hasFrontMatter.value_or(false) || !document.summary)
            continue;
        if (unlinked && !document.subjectReferences().isEmpty())
            continue;
        if (filters.harness && harnessOf(document.path, firstHarness) != *filters.harness)
            continue;
        if (matchesSearch(document, words))
            out.append(document);
    }
    return out;
}

QList<HarnessDocument> picked(const QList<HarnessDocument> &documents, const QMap<QString, QSet<QString>> &picked,
                              const QString &except)
{
    QList<HarnessDocument> out;
    for (const HarnessDocument &document : documents) {
        bool passes = true;
        for (auto it = picked.cbegin(); passes && it != picked.cend(); ++it) {
            if (it.key() != except && !it.value().isEmpty())
                passes = sharesAny(filterValues(document, it.key()), it.value());
        }
        if (passes)
            out.append(document);
    }
    return out;
}

QStringList filterKeys(const QList<HarnessDocument> &documents)
{
    // Per key, how many documents carry each value.
    QHash<QString, QHash<QString, int>> counts;
    for (const HarnessDocument &document : documents) {
        if (!document.frontMatter)
            continue;
        for (auto it = document.frontMatter->cbegin(); it != document.frontMatter->cend(); ++it) {
            if (unfilteredKeys().contains(it.key()))
                continue;
            for (const QString &value : filterValues(document, it.key())) {
                if (!value.isEmpty())
                    ++counts[it.key()][value];
            }
        }
    }
    QStringList offered;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (std::any_of(it.value().cbegin(), it.value().cend(), [](int n) { return n >= 2; }))
            offered.append(it.key());
    }
    std::sort(offered.begin(), offered.end(), [](const QString &a, const QString &b) {
        const qsizetype ra = priorityKeys().indexOf(a), rb = priorityKeys().indexOf(b);
        if (ra >= 0 || rb >= 0)
            return ra >= 0 && (rb < 0 || ra < rb);
        return a < b;
    });
    return offered;
}

QString menuTitle(const QString &key)
{
    QStringList words = key.split(u'-');
    for (QString &word : words) {
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    }
    return words.join(u' ');
}

QString ownerName(const QString &owner, const QList<Person> &members)
{
    for (const Person &member : members) {
        if (member.login == owner)
            return member.name && !member.name->isEmpty() ? *member.name : member.login;
    }
    return owner;
}

Person ownerPerson(const QString &owner, const QList<Person> &members, const QUrl &webRoot)
{
    for (const Person &member : members) {
        if (member.login == owner)
            return member;
    }
    QString root = webRoot.toString();
    while (root.endsWith(u'/'))
        root.chop(1);
    return Person{owner, std::nullopt, QUrl(root + u'/' + owner + QStringLiteral(".png?size=64"))};
}

QString optionTitle(const QString &key, const QString &value, const QList<Person> &members)
{
    if (key == u"owner") {
        for (const Person &member : members) {
            if (member.login.toLower() == value)
                return member.name && !member.name->isEmpty() ? *member.name : member.login;
        }
        return value;
    }
    if (key == u"touches") {
        const QString file = lastPiece(value);
        return file.isEmpty() ? value : file;
    }
    if (key == u"domains")
        return domainLabel(value);
    if (value.isEmpty())
        return value;
    QString title = value;
    title.replace(u'-', u' ');
    title[0] = title[0].toUpper();
    return title;
}

QList<HarnessFilterOption> filterOptions(const QString &key, const QList<HarnessDocument> &searchedList,
                                         const QMap<QString, QSet<QString>> &chosen, const QList<Person> &members)
{
    QHash<QString, int> counts;
    for (const HarnessDocument &document : picked(searchedList, chosen, key)) {
        for (const QString &value : filterValues(document, key)) {
            if (!value.isEmpty())
                ++counts[value];
        }
    }
    QList<HarnessFilterOption> options;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        options.append({it.key(), optionTitle(key, it.key(), members), it.value()});
    if (key == u"status") {
        const auto rank = [](const QString &value) {
            const qsizetype at = statusOrder().indexOf(value);
            return at < 0 ? statusOrder().size() : at;
        };
        std::sort(options.begin(), options.end(), [&rank](const HarnessFilterOption &a, const HarnessFilterOption &b) {
            const qsizetype ra = rank(a.value), rb = rank(b.value);
            return ra != rb ? ra < rb : a.title < b.title;
        });
    } else {
        const bool byCount = key == u"owner";
        std::sort(options.begin(), options.end(), [byCount](const HarnessFilterOption &a, const HarnessFilterOption &b) {
            if (byCount && a.count != b.count)
                return a.count > b.count;
            const int order = naturalCompare(a.title, b.title);
            return order != 0 ? order < 0 : a.value < b.value;
        });
    }
    return options;
}

bool documentOrder(const HarnessDocument &a, const HarnessDocument &b)
{
    if (a.date != b.date)
        return !b.date || (a.date && *a.date > *b.date);
    return naturalCompare(a.title, b.title) < 0;
}

QString emptyText(HarnessKind kind, const HarnessFilters &filters, const QString &firstHarness)
{
    if (!filters.search.isEmpty()
        || std::any_of(filters.picked.cbegin(), filters.picked.cend(), [](const QSet<QString> &s) { return !s.isEmpty(); }))
        return QStringLiteral("Nothing matches.");
    if (filters.unlinkedOnly && isLinkable(kind))
        return QStringLiteral("Every one names an issue.");
    return QStringLiteral("No %1 in %2.").arg(harness::kindTitle(kind).toLower(), firstHarness);
}

} // namespace harnesstable
