/*
 * Turns the editing forms for harness skills and prompts into the Markdown documents that get
 * committed, and stored documents back into forms. For both kinds, load fills a form, apply merges
 * an AuthoringReply into it, currentDraft renders what it holds so far, and canCommit tests the
 * fields a commit needs. Anything a form has no field for, such as extra front matter, comes from
 * the existing document or prompt passed alongside it; a null pointer there means a new one. The
 * rest reads guides from the store, sends commits to it, and builds the wording shown around the
 * editors.
 */
#include "harness/HarnessEditing.h"

#include "foundation/Errors.h"
#include "harness/HarnessStore.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Separator_Space covers the no-break and ideographic spaces as well as U+0020. Tab is a control
// character, not a separator, so it needs its own test.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// Spaces (any Unicode space separator) and tabs off both ends; line breaks stay.
QString blankTrimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    // The end > start test stops an all-blank string from being walked past its beginning; it
    // leaves start equal to end and the result is empty.
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

const QRegularExpression &lineBreaks()
{
    // The \r\n pair is listed first so that it matches as one break rather than two. The static is
    // built on the first call and shared after that.
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\n\\r\\v\\f\\x{85}\\x{2028}\\x{2029}]"));
    return breaks;
}

QString capitalised(QString word)
{
    // word[0] must not be touched on an empty string, hence the test.
    if (!word.isEmpty())
        word[0] = word[0].toUpper();
    return word;
}

} // namespace

namespace harnessauthoring {

QString newDocumentTitle(HarnessKind kind)
{
    if (kind == HarnessKind::plans)
        return QStringLiteral("Plan with Claude");
    return QStringLiteral("New ") + capitalised(typeWord(kind));
}

// A coroutine: org and harness are taken by value so that they live in its frame across the await,
// while store is a reference and must outlive the task. Guides are optional, so no index, an index
// without a commit, or a failed read each give an empty map instead of an error.
QCoro::Task<QMap<QString, QString>> guideTexts(HarnessStore &store, HarnessKind kind, QString org, HarnessConfig harness)
{
    QMap<QString, QString> texts;
    const std::shared_ptr<const HarnessIndex> index = store.index(org, harness);
    if (!index || index->commit.isEmpty())
        co_return texts;
    QMap<QString, std::optional<QString>> read;
    try {
        // Reading at the index's commit, not at a branch, keeps every guide from the same state of
        // the repository.
        auto reading = store.fetchTexts(harness.repo, index->commit, guidePaths(kind));
        read = co_await std::move(reading);
    } catch (...) {
        // The draft goes ahead without guides, whatever kept them from being read.
        co_return texts;
    }
    // Paths that came back without text are left out, so a caller sees a missing key and never an
    // empty optional.
    for (auto it = read.cbegin(); it != read.cend(); ++it)
        if (*it)
            texts.insert(it.key(), **it);
    co_return texts;
}

QCoro::Task<> commitFiles(HarnessStore &store, QString org, HarnessConfig harness, QString message,
                          QMap<QString, std::optional<QString>> files)
{
    // The function ignores its argument and returns the same message and files however often it's
    // called. Both are captured by copy, so it holds no reference to this coroutine's parameters.
    HarnessStore::ChangeFunction change = [message, files](QString) -> QCoro::Task<std::optional<HarnessChange>> {
        co_return HarnessChange{message, files};
    };
    auto committing = store.commit(org, harness, true, change);
    co_await std::move(committing);
}

QStringList parseList(const QString &text)
{
    // Order and duplicates are kept, and blank pieces are dropped: "a, ,b,a" gives a, b, a.
    QStringList out;
    for (const QString &piece : text.split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = blankTrimmed(piece);
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

QString draftFooter(HarnessKind kind)
{
    const QString plural = harness::kindTitle(kind).toLower();
    return QStringLiteral("Claude reads the harness's guides and the ") + plural
        + QStringLiteral(" already there, and follows the org's guidance for ") + plural
        + QStringLiteral(", set in Settings under Harness. Drafting again improves on what's below. Nothing's committed until you do.");
}

QString askPlaceholder(HarnessKind kind)
{
    switch (kind) {
    case HarnessKind::plans:
    case HarnessKind::requirements:
        return QStringLiteral("What it should cover");
    case HarnessKind::findings:
        return QStringLiteral("Exports time out for orgs with over 10k jobs; it's the N+1 in job_exports");
    case HarnessKind::skills:
        return QStringLiteral("Rotate a tenant's API keys and check nothing breaks");
    case HarnessKind::prompts:
        return QStringLiteral("Reviews of the billing service should check money handling and idempotency");
    }
    // The switch has no default, so a compiler can warn when a new kind isn't handled; this return
    // covers a value outside the enumerators.
    return {};
}

} // namespace harnessauthoring

QString SkillForm::templateText()
{
    // Each empty string becomes a blank line once joined. There's no newline after the last "-";
    // documentText adds the final one.
    return QStringList{QStringLiteral("# Skill name"), QString(), QStringLiteral("## Context"), QString(),
                       QStringLiteral("When and why to use it, and any arguments."), QString(), QStringLiteral("## Steps"),
                       QString(), QStringLiteral("1."), QString(), QStringLiteral("## Rules"), QString(), QStringLiteral("-")}
        .join(u'\n');
}

namespace harnessskill {

// Works like parseList but also drops the word "all" in any letter case, since no restriction is
// expressed as an empty list: "All" gives an empty list, and "all, api" gives just api.
// documentText writes the empty list back as "repos: all".
QStringList repoList(const QString &repos)
{
    QStringList out;
    for (const QString &piece : repos.split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = blankTrimmed(piece);
        if (!trimmed.isEmpty() && trimmed.compare(QStringLiteral("all"), Qt::CaseInsensitive) != 0)
            out.append(trimmed);
    }
    return out;
}

QString description(const QString &summary)
{
    // Joins the summary into one line, as the front matter's description needs: "Rotate
    // keys\r\n\nthen test" becomes "Rotate keys then test". Empty lines are skipped, so they add
    // no extra spaces.
    return blankTrimmed(summary.split(lineBreaks(), Qt::SkipEmptyParts).join(u' '));
}

QString filePath(const HarnessDocument *document, const QString &name)
{
    // An existing document keeps its path even when its name has changed, so renaming a skill
    // doesn't move its file.
    if (document)
        return document->path;
    return QStringLiteral("skills/") + fileSlug(name.isEmpty() ? QStringLiteral("skill") : name) + QStringLiteral(".md");
}

// Builds the whole file: front matter between two "---" lines, a blank line, then the
// instructions. The form's own keys come first in a fixed order, followed by the keys carried over
// from the document, so saving through the form doesn't drop fields it can't show.
QString documentText(const SkillForm &form, const HarnessDocument *document)
{
    using namespace harnessfrontmatter;
    QStringList lines{QStringLiteral("---"), QStringLiteral("type: skill"), QStringLiteral("name: ") + fileSlug(form.name)};
    // Quoted on one line rather than as a folded block: a block line of "---" would end the front matter.
    if (const QString said = description(form.summary); !said.isEmpty())
        lines.append(scalarLine(QStringLiteral("description"), said));
    if (const QStringList repos = repoList(form.repos); repos.isEmpty())
        lines.append(QStringLiteral("repos: all"));
    else
        lines.append(listLines(QStringLiteral("repos"), repos));
    if (document && document->frontMatter) {
        // QMap's order is by character codes, upper case first.
        for (auto it = document->frontMatter->cbegin(); it != document->frontMatter->cend(); ++it) {
            // Keys in ownKeys are skipped because the form's values replace the stored ones;
            // copying them too would write a key twice or bring back a cleared description.
            if (ownKeys.contains(it.key()) || !isWritableKey(it.key()))
                continue;
            // A single value goes back as a scalar, even if it was read from a one-item list; no
            // values or several go through listLines.
            if (it.value().size() == 1)
                lines.append(scalarLine(it.key(), it.value().first()));
            else
                lines.append(listLines(it.key(), it.value()));
        }
    }
    lines.append(QStringLiteral("---"));
    lines.append(QString());
    lines.append(form.text.trimmed());
    // The empty last element makes the joined text end in a newline.
    lines.append(QString());
    return lines.join(u'\n');
}

QString instructions(const QString &text)
{
    // The closing line is looked for after the opening one, so an empty front matter stays.
    if (text.startsWith(QStringLiteral("---\n"))) {
        // Searching from 4 skips the opening line. For "---\nname: a\n---\n\nGo" the match is at
        // 11, and the text from 16, past the five matched characters, trims to "Go". Without a
        // closing line the whole text is returned, trimmed.
        const qsizetype end = text.indexOf(QStringLiteral("\n---\n"), 4);
        if (end >= 0)
            return text.mid(end + 5).trimmed();
    }
    return text.trimmed();
}

std::optional<SkillForm> load(const HarnessDocument &document)
{
    const std::optional<HarnessSkill> skill = HarnessSkill::fromDocument(document);
    if (!skill)
        return std::nullopt;
    SkillForm form;
    form.name = skill->name;
    const auto &front = document.frontMatter;
    // The front matter's description wins over the document's summary, which is the fallback when
    // the key is absent.
    if (front && front->contains(QStringLiteral("description")))
        form.summary = front->value(QStringLiteral("description")).join(u' ');
    else
        form.summary = document.summary.value_or(QString());
    // Without a repos key the field stays as the form starts it. A stored "all" appears as that
    // word, and repoList removes it again on the way out.
    if (front && front->contains(QStringLiteral("repos")))
        form.repos = front->value(QStringLiteral("repos")).join(QStringLiteral(", "));
    form.text = instructions(document.text);
    return form;
}

std::optional<QString> currentDraft(const SkillForm &form, const HarnessDocument *document)
{
    // Body text alone doesn't count as a draft here; a name or a summary has to be present.
    if (form.name.isEmpty() && form.summary.isEmpty())
        return std::nullopt;
    return documentText(form, document);
}

// Fields the reply leaves unset keep what the form has, while a value that's set replaces it even
// when empty. description is preferred to summary here; the prompt version prefers them the other
// way round.
void apply(SkillForm &form, const AuthoringReply &reply)
{
    if (reply.name)
        form.name = fileSlug(*reply.name);
    if (reply.description)
        form.summary = *reply.description;
    else if (reply.summary)
        form.summary = *reply.summary;
    if (reply.repos)
        form.repos = reply.repos->join(QStringLiteral(", "));
    if (reply.body)
        form.text = *reply.body;
}

QString commitMessage(bool isNew, const QString &name)
{
    return QStringLiteral("Dovrin: ") + (isNew ? QStringLiteral("add") : QStringLiteral("update")) + QStringLiteral(" the ")
        + fileSlug(name) + QStringLiteral(" skill");
}

QString removalMessage(const QString &name)
{
    return QStringLiteral("Dovrin: remove the ") + name + QStringLiteral(" skill");
}

bool canCommit(const SkillForm &form)
{
    return !blankTrimmed(form.name).isEmpty() && !form.text.trimmed().isEmpty();
}

} // namespace harnessskill

namespace harnessprompteditor {

QString filePath(const HarnessPrompt *prompt, const PromptForm &form)
{
    if (prompt)
        return prompt->path;
    // A blank file name falls back to the title, so a new prompt needs no file name of its own.
    const QString base = blankTrimmed(form.fileName).isEmpty() ? form.title : form.fileName;
    return QStringLiteral("prompts/") + fileSlug(base) + QStringLiteral(".md");
}

bool canCommit(const PromptForm &form)
{
    return !blankTrimmed(form.title).isEmpty() && !form.uses.isEmpty() && !form.text.trimmed().isEmpty();
}

PromptForm load(const HarnessPrompt &prompt)
{
    PromptForm form;
    form.title = prompt.title;
    form.summary = prompt.summary.value_or(QString());
    // The sets lose the prompt's order of uses and skills; editedPrompt puts them in its own order
    // when saving.
    form.uses = QSet<PromptUse>(prompt.uses.cbegin(), prompt.uses.cend());
    form.isDefault = prompt.isDefault;
    form.repos = prompt.repos.join(QStringLiteral(", "));
    form.skills = QSet<QString>(prompt.skills.cbegin(), prompt.skills.cend());
    form.text = prompt.body;
    return form;
}

// Converts the form to a prompt ready to be rendered. Results don't depend on QSet's unspecified
// iteration order, so an unchanged form gives the same text each time and commits show no
// reshuffled lists.
HarnessPrompt editedPrompt(const PromptForm &form, const HarnessPrompt *prompt, const HarnessPromptLibrary &library)
{
    HarnessPrompt out;
    out.path = filePath(prompt, form);
    // The name is the file name without its extension: "prompts/deep-review.md" gives
    // "deep-review". With no slash, lastIndexOf returns -1 and the whole path is used.
    QString name = out.path.mid(out.path.lastIndexOf(u'/') + 1);
    if (name.endsWith(QStringLiteral(".md")))
        name.chop(3);
    out.name = name;
    out.title = blankTrimmed(form.title);
    if (const QString summary = form.summary.trimmed(); !summary.isEmpty())
        out.summary = summary;
    // Walking promptuse::all rather than the form's set fixes the order of uses.
    for (const PromptUse use : promptuse::all)
        if (form.uses.contains(use))
            out.uses.append(use);
    out.isDefault = form.isDefault;
    // Repos qualify a default prompt, so they're dropped when the prompt isn't one, even if the
    // form still has text there.
    if (form.isDefault) {
        for (const QString &piece : form.repos.split(u',')) {
            const QString trimmed = blankTrimmed(piece);
            if (!trimmed.isEmpty())
                out.repos.append(trimmed);
        }
    }
    // Chosen skills follow the library's order, then those the library doesn't have, sorted. With
    // b, a in the library and z, a, y, b chosen, the result is b, a, y, z. Keeping the unknown
    // ones means a skill missing from the library isn't silently removed from the prompt.
    QSet<QString> known;
    for (const HarnessSkill &skill : library.skills) {
        known.insert(skill.name);
        if (form.skills.contains(skill.name) && !out.skills.contains(skill.name))
            out.skills.append(skill.name);
    }
    QStringList unknown;
    for (const QString &skill : form.skills)
        if (!known.contains(skill))
            unknown.append(skill);
    std::sort(unknown.begin(), unknown.end());
    out.skills.append(unknown);
    out.body = form.text;
    if (prompt)
        out.otherFields = prompt->otherFields;
    return out;
}

std::optional<QString> currentDraft(const PromptForm &form, const HarnessPrompt *prompt, const HarnessPromptLibrary &library)
{
    if (form.title.isEmpty() && form.text.isEmpty())
        return std::nullopt;
    return editedPrompt(form, prompt, library).documentText();
}

void apply(PromptForm &form, const AuthoringReply &reply, const HarnessPromptLibrary &library)
{
    if (reply.title)
        form.title = *reply.title;
    if (reply.summary)
        form.summary = *reply.summary;
    else if (reply.description)
        form.summary = *reply.description;
    // Raw values are matched in lower case and unrecognised ones are ignored. If none match, the
    // form keeps its uses, since canCommit refuses an empty set.
    if (reply.uses) {
        QSet<PromptUse> matched;
        for (const QString &raw : *reply.uses)
            if (const std::optional<PromptUse> use = promptuse::fromRawValue(raw.toLower()))
                matched.insert(*use);
        if (!matched.isEmpty())
            form.uses = matched;
    }
    // Unlike uses, the skills are replaced even when nothing matches, so an empty list clears the
    // selection. Names the library doesn't have are dropped, including ones chosen earlier.
    if (reply.skills) {
        QSet<QString> names;
        for (const HarnessSkill &skill : library.skills)
            if (reply.skills->contains(skill.name))
                names.insert(skill.name);
        form.skills = names;
    }
    if (reply.body)
        form.text = *reply.body;
}

QString commitMessage(bool isNew, const QString &title)
{
    return QStringLiteral("Dovrin: ") + (isNew ? QStringLiteral("add") : QStringLiteral("update")) + QStringLiteral(" the ") + title
        + QStringLiteral(" prompt");
}

QString removalMessage(const QString &title)
{
    return QStringLiteral("Dovrin: remove the ") + title + QStringLiteral(" prompt");
}

QString useLabel(PromptUse use)
{
    switch (use) {
    case PromptUse::work:
        return QStringLiteral("Work on an issue");
    case PromptUse::review:
        return QStringLiteral("Reviews");
    case PromptUse::planning:
        return QStringLiteral("Planning");
    case PromptUse::session:
        return QStringLiteral("In a session");
    }
    return {};
}

QString promptSummary(const HarnessPrompt &prompt)
{
    QStringList parts;
    const QSet<PromptUse> set(prompt.uses.cbegin(), prompt.uses.cend());
    // Four is the number of uses that useLabel names, so this must change along with PromptUse.
    // Counting a set keeps a repeated use from being taken for full coverage.
    if (set.size() == 4) {
        parts.append(QStringLiteral("Everywhere"));
    } else {
        QStringList labels;
        for (const PromptUse use : prompt.uses)
            labels.append(useLabel(use));
        parts.append(labels.join(QStringLiteral(", ")));
    }
    // For a default prompt with uses review and planning, repo api and skill x, the result is
    // "Reviews, Planning; default for api; skills: x".
    if (prompt.isDefault)
        parts.append(prompt.repos.isEmpty() ? QStringLiteral("default") : QStringLiteral("default for ") + prompt.repos.join(QStringLiteral(", ")));
    if (!prompt.skills.isEmpty())
        parts.append(QStringLiteral("skills: ") + prompt.skills.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; "));
}

} // namespace harnessprompteditor

namespace authoringsection {

QString label(HarnessKind kind)
{
    return harness::kindTitle(kind);
}

// An entry under the kind's type word overrides the built-in prompt, even if it's an empty string,
// because the test is for the key and not its content.
QString effectiveInstruction(HarnessKind kind, const AuthoringSettings &authoring)
{
    if (authoring.authoring) {
        const auto own = authoring.authoring->constFind(harnessauthoring::typeWord(kind));
        if (own != authoring.authoring->cend())
            return *own;
    }
    return harnessauthoring::defaultAuthoringPrompt(kind);
}

QString footerText(HarnessKind kind)
{
    // The doubled braces are shown to the reader as they stand; nothing is substituted here. Plans
    // have five more placeholders and wording of their own, so that case returns early.
    QStringList placeholders{QStringLiteral("{{org}}"), QStringLiteral("{{harness}}"), QStringLiteral("{{today}}")};
    if (kind == HarnessKind::plans) {
        placeholders.append({QStringLiteral("{{topic}}"), QStringLiteral("{{plan}}"), QStringLiteral("{{docs}}"),
                             QStringLiteral("{{assets}}"), QStringLiteral("{{starting_point}}")});
        return QStringLiteral("A planning session's first prompt, from Plan with Claude. ") + placeholders.join(QStringLiteral(", "))
            + QStringLiteral(" are filled in. Prompts picked from the library are added after it.");
    }
    return QStringLiteral("What Claude is told when it drafts a new ") + harnessauthoring::typeWord(kind)
        + QStringLiteral(" from the Harness page. Dovrin adds what you asked for, what's written so far, the harness's CLAUDE.md, "
                         "STANDARDS.md and the folder's README and template, the ")
        + label(kind).toLower()
        + QStringLiteral(" already there, and the JSON reply it reads, so leave the format out. ") + placeholders.join(QStringLiteral(", "))
        + QStringLiteral(" are filled in.");
}

} // namespace authoringsection
