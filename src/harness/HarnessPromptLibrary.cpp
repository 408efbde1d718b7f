/*
 * Turns harness documents into prompts and skills, picks the ones a session starts with, and
 * composes the text the session is given. fromIndex() builds the sorted library from an index;
 * defaultChoice() selects by use and repo; composePrompt() joins the chosen prompts, skills and
 * note. PromptChoice refers to both kinds by path, while a prompt names its skills by name or
 * path, so skillNamed() does the translating. HarnessPrompt::documentText() is the way back to a
 * file and leaves out values that fromDocument() assumes when absent, so the two must change
 * together.
 */
#include "harness/HarnessPromptLibrary.h"

#include <algorithm>

#include <QRegularExpression>

namespace promptuse {

QString rawValue(PromptUse use)
{
    // These words are what documents hold under `use`, and fromRawValue() searches them, so
    // changing one stops existing files from matching. The switch has no default case; session
    // leaves it for the final return, which gives every path a value.
    switch (use) {
    case PromptUse::work:
        return QStringLiteral("work");
    case PromptUse::review:
        return QStringLiteral("review");
    case PromptUse::planning:
        return QStringLiteral("planning");
    case PromptUse::session:
        break;
    }
    return QStringLiteral("session");
}

std::optional<PromptUse> fromRawValue(const QString &raw)
{
    // The comparison is exact, so callers lower the case first, as fromDocument() does; "Review"
    // itself finds nothing.
    for (const PromptUse use : all)
        if (rawValue(use) == raw)
            return use;
    return std::nullopt;
}

} // namespace promptuse

namespace {

// The front-matter keys a prompt reads itself; every other one is carried in otherFields.
const QStringList &promptKeys()
{
    // A key that documentText() writes itself must be listed here, or it would also land in
    // otherFields and be written twice. "description" is listed but not written back: a summary is
    // saved under `summary`.
    static const QStringList keys{QStringLiteral("type"),    QStringLiteral("summary"), QStringLiteral("description"),
                                  QStringLiteral("use"),     QStringLiteral("default"), QStringLiteral("repos"),
                                  QStringLiteral("skills")};
    return keys;
}

QString lastComponent(const QString &path)
{
    // "acme/api" and "acme/api/" both give "api"; a path without any piece comes back as it is.
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? path : pieces.last();
}

QString withoutMarkdownSuffix(QString name)
{
    if (name.endsWith(QStringLiteral(".md")))
        name.chop(3);
    return name;
}

bool titleOrder(const QString &a, const QString &b)
{
    // Titles that differ only in letter case compare as equal, and the stable sorts in fromIndex()
    // then keep them in index order.
    return QString::localeAwareCompare(a.toCaseFolded(), b.toCaseFolded()) < 0;
}

} // namespace

std::optional<HarnessPrompt> HarnessPrompt::fromDocument(const HarnessDocument &document)
{
    if (document.kind != HarnessKind::prompts)
        return std::nullopt;
    // A document without front matter reads as one with no keys, so each field below falls back to
    // its default.
    const QMap<QString, QStringList> front = document.frontMatter.value_or(QMap<QString, QStringList>());
    HarnessPrompt prompt;
    prompt.path = document.path;
    prompt.name = withoutMarkdownSuffix(lastComponent(document.path));
    prompt.title = document.title;
    prompt.summary = document.summary;
    // Unknown words are skipped: [Review, lint] gives review alone, while [lint] leaves nothing
    // and so means all uses, just like a missing key.
    for (const QString &word : front.value(QStringLiteral("use")))
        if (const std::optional<PromptUse> use = promptuse::fromRawValue(word.toLower()))
            prompt.uses.append(*use);
    if (prompt.uses.isEmpty())
        prompt.uses = {std::begin(promptuse::all), std::end(promptuse::all)};
    // Only the first item counts, and anything but "true" or "yes" in any letter case means no.
    const QStringList defaults = front.value(QStringLiteral("default"));
    prompt.isDefault = !defaults.isEmpty()
                       && (defaults.first().toLower() == QStringLiteral("true") || defaults.first().toLower() == QStringLiteral("yes"));
    // "all" adds no entry, so a prompt for "all" ends with an empty list, which defaultChoice()
    // treats as a general prompt.
    for (const QString &repo : front.value(QStringLiteral("repos")))
        if (repo.toLower() != QStringLiteral("all"))
            prompt.repos.append(repo);
    prompt.skills = front.value(QStringLiteral("skills"));
    prompt.body = document.body().trimmed();
    for (auto it = front.cbegin(); it != front.cend(); ++it)
        if (!promptKeys().contains(it.key()))
            prompt.otherFields.insert(it.key(), it.value());
    return prompt;
}

std::optional<HarnessSkill> HarnessSkill::fromDocument(const HarnessDocument &document)
{
    if (document.kind != HarnessKind::skills)
        return std::nullopt;
    const QStringList pieces = document.path.split(u'/', Qt::SkipEmptyParts);
    HarnessSkill skill;
    skill.path = document.path;
    // "skills/review/SKILL.md" is named after its folder, "review"; "skills/lint.md" after its
    // file, "lint". A name in the front matter replaces either.
    if (pieces.size() >= 2 && pieces.last() == QStringLiteral("SKILL.md"))
        skill.name = pieces.at(pieces.size() - 2);
    else
        skill.name = withoutMarkdownSuffix(pieces.isEmpty() ? document.path : pieces.last());
    if (document.frontMatter) {
        const QStringList names = document.frontMatter->value(QStringLiteral("name"));
        if (!names.isEmpty())
            skill.name = names.first();
    }
    skill.summary = document.summary;
    return skill;
}

HarnessPromptLibrary HarnessPromptLibrary::fromIndex(const HarnessIndex *index)
{
    HarnessPromptLibrary library;
    // A null index gives an empty library, so callers need no case of their own for a harness that
    // has not been read.
    if (!index)
        return library;
    for (const HarnessDocument &document : index->documents) {
        if (std::optional<HarnessPrompt> prompt = HarnessPrompt::fromDocument(document))
            library.prompts.append(std::move(*prompt));
        else if (std::optional<HarnessSkill> skill = HarnessSkill::fromDocument(document))
            library.skills.append(std::move(*skill));
    }
    // This order is also the order in which composePrompt() writes the chosen prompts and skills.
    std::stable_sort(library.prompts.begin(), library.prompts.end(),
                     [](const HarnessPrompt &a, const HarnessPrompt &b) { return titleOrder(a.title, b.title); });
    std::stable_sort(library.skills.begin(), library.skills.end(),
                     [](const HarnessSkill &a, const HarnessSkill &b) { return titleOrder(a.name, b.name); });
    return library;
}

QList<HarnessPrompt> HarnessPromptLibrary::promptsForUse(PromptUse use) const
{
    QList<HarnessPrompt> out;
    std::copy_if(prompts.cbegin(), prompts.cend(), std::back_inserter(out),
                 [use](const HarnessPrompt &prompt) { return prompt.uses.contains(use); });
    return out;
}

std::optional<HarnessSkill> HarnessPromptLibrary::skillNamed(const QString &reference) const
{
    // Names are tried first, in any letter case, and paths only when no name fits, by exact
    // comparison. Where several skills share a name, the first in library order wins.
    const QString lowered = reference.toLower();
    for (const HarnessSkill &skill : skills)
        if (skill.name.toLower() == lowered)
            return skill;
    for (const HarnessSkill &skill : skills)
        if (skill.path == reference)
            return skill;
    return std::nullopt;
}

QSet<QString> HarnessPromptLibrary::skillPaths(const HarnessPrompt &prompt) const
{
    QSet<QString> paths;
    // References that match no skill are passed over, and two that lead to the same skill give one
    // path.
    for (const QString &reference : prompt.skills)
        if (const std::optional<HarnessSkill> skill = skillNamed(reference))
            paths.insert(skill->path);
    return paths;
}

PromptChoice HarnessPromptLibrary::defaultChoice(PromptUse use, const QStringList &repos) const
{
    QList<HarnessPrompt> candidates = promptsForUse(use);
    candidates.removeIf([](const HarnessPrompt &prompt) { return !prompt.isDefault; });
    // An entry fits a repo by its full name or by the last part alone: for "acme/api" both "API"
    // and "acme/api" fit, "other/api" does not.
    const auto names = [&repos](const HarnessPrompt &prompt) {
        return std::any_of(prompt.repos.cbegin(), prompt.repos.cend(), [&repos](const QString &entry) {
            const QString written = entry.toLower();
            return std::any_of(repos.cbegin(), repos.cend(), [&written](const QString &repo) {
                const QString lowered = repo.toLower();
                return written == lowered || written == lastComponent(lowered);
            });
        });
    };
    const bool anyNamed = std::any_of(candidates.cbegin(), candidates.cend(), names);
    PromptChoice choice;
    for (const HarnessPrompt &prompt : std::as_const(candidates)) {
        // One default naming a given repo switches the rule for all candidates. For "acme/api", a
        // default for [api] is taken and the general ones are skipped; for "acme/web" none names
        // it, so only defaults with an empty repo list are taken. Empty `repos`, as in planning,
        // also leads to the general ones.
        if (anyNamed ? !names(prompt) : !prompt.repos.isEmpty())
            continue;
        choice.prompts.insert(prompt.path);
        choice.skills.unite(skillPaths(prompt));
    }
    return choice;
}

QString promptlibrary::fillPlaceholders(QString text, const QHash<QString, QString> &values)
{
    // Keys come without braces: "issue" replaces each "{{issue}}". A placeholder without a value
    // stays in the text as written.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        text.replace(QStringLiteral("{{") + it.key() + QStringLiteral("}}"), it.value());
    return text;
}

std::optional<QString> HarnessPromptLibrary::composePrompt(const PromptChoice &choice,
                                                           const QHash<QString, QString> &values) const
{
    // Paths in the choice that the library lacks add nothing. Placeholders are filled in prompt
    // bodies only, not in skill lines or the note.
    QStringList blocks;
    for (const HarnessPrompt &prompt : prompts)
        if (choice.prompts.contains(prompt.path))
            blocks.append(QStringLiteral("From the team's prompt \"") + prompt.title + QStringLiteral("\" (`") + prompt.path
                          + QStringLiteral("` in the harness):\n\n") + promptlibrary::fillPlaceholders(prompt.body, values));
    QStringList skillLines;
    for (const HarnessSkill &skill : skills)
        if (choice.skills.contains(skill.path))
            skillLines.append(QStringLiteral("- `") + skill.path + QStringLiteral("` (") + skill.name + u')'
                              + (skill.summary ? QStringLiteral(": ") + *skill.summary : QString()));
    if (!skillLines.isEmpty())
        blocks.append(QStringLiteral("Use these skills from the harness: read each one before you start, and follow it "
                                     "where it applies.\n")
                      + skillLines.join(u'\n'));
    const QString note = choice.note.trimmed();
    if (!note.isEmpty())
        blocks.append(note);
    // No value, rather than an empty text, tells the caller that there is nothing to add.
    if (blocks.isEmpty())
        return std::nullopt;
    return blocks.join(QStringLiteral("\n\n"));
}

QString HarnessPromptLibrary::composeSinglePrompt(const HarnessPrompt &prompt, const QHash<QString, QString> &values) const
{
    PromptChoice choice;
    choice.prompts.insert(prompt.path);
    choice.skills = skillPaths(prompt);
    // Composing yields nothing when the library holds neither this prompt's path nor any of its
    // skills; the filled body then stands alone, without the heading.
    if (const std::optional<QString> composed = composePrompt(choice, values))
        return *composed;
    return promptlibrary::fillPlaceholders(prompt.body, values);
}

namespace harnessfrontmatter {

QString quoted(const QString &value)
{
    // Each kind of line break becomes a space, so a value stays on its line and cannot begin a new
    // key or close the front matter: "a", a line break and "b" give "a b" in quotes.
    QString line = value;
    for (QChar &c : line) {
        if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029))
            c = u' ';
    }
    return u'"' + line + u'"';
}

QString scalarLine(const QString &key, const QString &value)
{
    return key + QStringLiteral(": ") + quoted(value);
}

QStringList listLines(const QString &key, const QStringList &values)
{
    // An empty list is written out as [], which keeps the key in the file with an explicit value.
    if (values.isEmpty())
        return {key + QStringLiteral(": []")};
    QStringList lines{key + u':'};
    for (const QString &value : values)
        lines.append(QStringLiteral("  - ") + quoted(value));
    return lines;
}

bool isWritableKey(const QString &key)
{
    // Also needed for front() at the end, which must not be called on an empty string.
    if (key.isEmpty())
        return false;
    for (const QChar c : key) {
        // The limit of 128 comes first because isLetterOrNumber() also accepts letters such as
        // "é". Spaces, colons and line breaks fail the test, so a key cannot alter the line it is
        // written on.
        const bool ascii = c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-' || c == u'_');
        if (!ascii)
            return false;
    }
    // A leading hyphen could be taken for a list item or a "---" line.
    return key.front() != u'-';
}

} // namespace harnessfrontmatter

QString fileSlug(const QString &text)
{
    QString spaced = text.toLower();
    for (QChar &c : spaced) {
        const bool keep = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!keep)
            c = u' ';
    }
    const QStringList words = spaced.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? QStringLiteral("prompt") : words.join(u'-');
}

QString HarnessPrompt::documentText() const
{
    using namespace harnessfrontmatter;
    QStringList lines{QStringLiteral("---"), QStringLiteral("type: prompt")};
    // Split and joined here, before quoted() sees it, so a blank line in the summary leaves one
    // space and not two.
    if (summary && !summary->isEmpty()) {
        const QStringList pieces = summary->split(QRegularExpression(QStringLiteral("[\\n\\r\\v\\f\\x{85}\\x{2028}\\x{2029}]")),
                                                  Qt::SkipEmptyParts);
        lines.append(scalarLine(QStringLiteral("summary"), pieces.join(u' ')));
    }
    // One bit for each use, so repeated entries do not disturb the test for all four. The full set
    // is left out because fromDocument() reads a missing `use` as all; a fifth use would need a
    // wider mask.
    unsigned useSet = 0;
    for (const PromptUse use : uses)
        useSet |= 1u << unsigned(use);
    if (useSet != 0b1111u) {
        QStringList raw;
        for (const PromptUse use : uses)
            raw.append(promptuse::rawValue(use));
        lines.append(listLines(QStringLiteral("use"), raw));
    }
    // Written only when set, since a missing key already reads as false.
    if (isDefault)
        lines.append(QStringLiteral("default: true"));
    if (!repos.isEmpty())
        lines.append(listLines(QStringLiteral("repos"), repos));
    if (!skills.isEmpty())
        lines.append(listLines(QStringLiteral("skills"), skills));
    for (auto it = otherFields.cbegin(); it != otherFields.cend(); ++it) {
        // A key this program could not write back as one is left out rather than let it shape
        // the front matter.
        if (!isWritableKey(it.key()))
            continue;
        // fromDocument() holds every value as a list, so a single item goes back as a plain value;
        // none or several are written as a list.
        if (it.value().size() == 1)
            lines.append(scalarLine(it.key(), it.value().first()));
        else
            lines.append(listLines(it.key(), it.value()));
    }
    lines.append(QStringLiteral("---"));
    lines.append(QString());
    // quoted() is borrowed for its handling of line breaks and its two quotes are cut off again,
    // so the title stays a one-line heading.
    lines.append(QStringLiteral("# ") + quoted(title).mid(1).chopped(1));
    lines.append(QString());
    lines.append(body.trimmed());
    // The empty last item makes join() end the file with a line break.
    lines.append(QString());
    return lines.join(u'\n');
}
