/*
 * Builds the prompt that asks for a new harness document, reads the JSON that comes back, and
 * commits the finished text. authoringPrompt picks and fills the instructions, and draftingPrompt
 * wraps them with the request and the reply's shape. decodeReply checks the reply's types,
 * HarnessDocumentDraft::apply lays its fields over a draft, and documentText renders that as front
 * matter and Markdown. documentPath gives the path for a title, and commitNewDocument refuses one
 * that is taken. The functions keep no state between calls, but they share the JSON field names
 * and the words from typeWord and pluralWord, so those have to change together.
 */
#include "harness/HarnessAuthoring.h"

#include "harness/HarnessGitHub.h"
#include "harness/HarnessPromptLibrary.h"
#include "harness/HarnessStore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Serves as a folder name in guidePaths and documentPath as well as a word in draftingPrompt's
// text, so a new wording in kindTitle would move paths too.
QString pluralWord(HarnessKind kind)
{
    return harness::kindTitle(kind).toLower();
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// A text field: absent or null leaves it unset; another type fails the reply.
bool readText(const QJsonObject &object, const char *key, std::optional<QString> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// The same rule as readText for a list, where one item that isn't a string fails the whole reply.
// `out` is set only once every item has passed. An empty array sets an empty list, which is not
// the same as unset: apply then clears the draft's list, where an absent key would keep it.
bool readList(const QJsonObject &object, const char *key, std::optional<QStringList> &out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isArray())
        return false;
    QStringList items;
    for (const QJsonValue &item : value.toArray()) {
        if (!item.isString())
            return false;
        items.append(item.toString());
    }
    out = items;
    return true;
}

} // namespace

namespace harnessauthoring {

// The one word for a kind that is used as the key of the authoring settings, the `type` in the
// front matter and the noun in the commit message. Changing it would orphan prompts stored under
// the old key.
QString typeWord(HarnessKind kind)
{
    return authoringKey(kind);
}

// The built-in instructions for a kind, with placeholders still in double braces. authoringPrompt
// gives values for `org`, `harness` and `today` only, so the other names, such as `{{topic}}` and
// `{{docs}}` in the plans text, get none from it. In the prompts text, `{{issue}}`, `{{title}}`
// and `{{repo}}` are examples for the agent to write into its own prompt.
QString defaultAuthoringPrompt(HarnessKind kind)
{
    switch (kind) {
    case HarnessKind::plans:
        return QString::fromUtf16(uR"text(Let's plan "{{topic}}" together, here in the team's harness. Read STANDARDS.md and plans/_template.md first. {{starting_point}}

I may share documents (specs, notes, emails, exports). They'll be in {{docs}}, and I'll tell you each time, with which ones may be committed. Only those may go into the harness, in {{assets}}, linked from the plan. Never commit, copy into the harness, or quote at length a document I haven't marked for committing: it may hold sensitive details. Summarise what you need from it in your own words.

Ask me what you need to know, one or two questions at a time. Then write the plan as {{plan}}, following the standard, with its summary and any issues it's about in the front matter. Show me the plan before you commit, and commit and push it (with the assets marked for committing) on the harness's default branch when I say so.)text");
    case HarnessKind::requirements:
        return QString::fromUtf16(uR"text(You're writing a requirement for {{org}}'s harness, {{harness}}: what a feature must do, not how it's built.

Follow STANDARDS.md and the requirements template: the problem and who has it, what the feature must do as numbered, testable statements, what's out of scope, and open questions. Keep it to what was asked for; mark guesses as open questions rather than stating them. Its status is draft unless I say otherwise.)text");
    case HarnessKind::findings:
        return QString::fromUtf16(uR"text(You're writing up a finding for {{org}}'s harness, {{harness}}: an investigation and what it found.

Follow STANDARDS.md and the findings template: the symptom and its impact, how it was investigated, the cause, the evidence (logs, queries, code references), and what should be done, with a severity of low, medium, high or critical. Its status is open unless I say otherwise. Keep facts and guesses apart.)text");
    case HarnessKind::skills:
        return QString::fromUtf16(uR"text(You're writing a Claude Code skill for {{org}}'s harness, {{harness}}: a reusable workflow an agent follows step by step.

Give it a short kebab-case name and a one-line description that says what it does and when to use it, so an agent can tell from the description alone. Write the body as the harness's skills template does: Context (when and why to use it, and any arguments), Steps (concrete and in order, with the commands to run), and Rules (constraints and quality gates).

Be specific to how this team works, as the harness's CLAUDE.md and STANDARDS.md describe. Don't invent tools, services or repos they don't mention; where you need something you don't know, leave a clearly marked TODO. Don't duplicate an existing skill: say how this one differs if they're close.)text");
    case HarnessKind::prompts:
        return QString::fromUtf16(uR"text(You're writing a prompt for {{org}}'s Claude Code sessions, kept in the harness, {{harness}}. Dovrin adds it to a session's first prompt when work on an issue, a PR review or a planning session starts, or sends it to a session already running.

Write it as direct instructions to the agent: what to focus on, what to check, and what to deliver, in a few short paragraphs or a list. Dovrin's own prompt already covers the issue, the worktrees and, for reviews, the JSON the review ends with, so don't repeat those or ask for another format. Use {{issue}}, {{title}} or {{repo}} where naming the issue or PR helps. Say which uses it suits (work, review, planning, session) and which of the harness's skills it should bring, by name.)text");
    }
    // Reached only by a value outside the five cases above.
    return {};
}

bool hasCustomPrompt(HarnessKind kind, const AuthoringSettings &authoring)
{
    return authoring.authoring && !authoring.authoring->isEmpty() && authoring.authoring->contains(typeWord(kind));
}

// Starts from the built-in text and lets a stored one for the same kind replace it whole; the two
// are never merged. Placeholders are filled after that choice, so a stored text can use them too,
// including `{{today}}`, which no built-in text mentions.
QString authoringPrompt(HarnessKind kind, const AuthoringSettings &authoring, const std::optional<HarnessConfig> &primary,
                        const QString &org, QDate today)
{
    QString text = defaultAuthoringPrompt(kind);
    if (authoring.authoring) {
        const auto own = authoring.authoring->constFind(typeWord(kind));
        // A stored text of nothing but white space counts as none, and the built-in one stays.
        if (own != authoring.authoring->cend() && !isBlank(*own))
            text = *own;
    }
    return promptlibrary::fillPlaceholders(text, {{QStringLiteral("org"), org},
                                                   {QStringLiteral("harness"), primary ? primary->repo : QStringLiteral("the harness")},
                                                   {QStringLiteral("today"), today.toString(Qt::ISODate)}});
}

QStringList guidePaths(HarnessKind kind)
{
    const QString plural = pluralWord(kind);
    return {QStringLiteral("CLAUDE.md"), QStringLiteral("STANDARDS.md"), plural + QStringLiteral("/README.md"),
            plural + QStringLiteral("/_template.md")};
}

// Collects the parts in reading order and joins them with blank lines: instructions, request, text
// so far, guides, existing documents, reply format. A part with nothing to say is left out whole,
// so no heading stands over an empty list. `guides` are named by path only; their contents are not
// put in the prompt.
QString draftingPrompt(HarnessKind kind, const QString &authoringPrompt, const QString &ask,
                       const std::optional<QString> &soFar, const QStringList &guides, const QList<HarnessDocument> &existing)
{
    QStringList parts{authoringPrompt, QStringLiteral("What I want:\n\n") + ask.trimmed()};
    if (soFar && !isBlank(*soFar))
        parts.append(QStringLiteral("What's written so far, to improve on rather than start over:\n\n") + *soFar);
    if (!guides.isEmpty()) {
        QStringList quoted;
        for (const QString &path : guides)
            quoted.append(u'`' + path + u'`');
        parts.append(QStringLiteral("The harness's guides are in this folder, at the same paths: ") + quoted.join(QStringLiteral(", "))
                     + QStringLiteral(". Read them first."));
    }
    if (!existing.isEmpty()) {
        QStringList lines;
        // At most 80 documents are listed, the first ones in the order given, which bounds the
        // prompt for a large harness. With 100 documents the last 20 go unmentioned.
        for (const HarnessDocument &document : existing.mid(0, 80)) {
            QString line = QStringLiteral("- ") + document.title + QStringLiteral(" (`") + document.path + QStringLiteral("`)");
            if (document.summary)
                line += QStringLiteral(": ") + *document.summary;
            lines.append(line);
        }
        parts.append(QStringLiteral("The ") + pluralWord(kind) + QStringLiteral(" already in the harness:\n\n") + lines.join(u'\n'));
    }
    QString shape;
    // The field names in these shapes are the keys decodeReply reads, and the status and severity
    // words are ones apply accepts. A field renamed here alone would be dropped without an error.
    switch (kind) {
    case HarnessKind::plans:
    case HarnessKind::requirements:
        shape = QStringLiteral(R"({"title": "...", "summary": "a sentence or two", "status": "draft", "domains": ["..."], "issues": ["owner/repo#123"], "body": "..."})");
        break;
    case HarnessKind::findings:
        shape = QStringLiteral(R"({"title": "...", "summary": "a sentence or two", "status": "open", "severity": "low" | "medium" | "high" | "critical", "domains": ["..."], "issues": ["owner/repo#123"], "body": "..."})");
        break;
    case HarnessKind::skills:
        shape = QStringLiteral(R"({"name": "kebab-case", "description": "one line", "repos": ["name"] or [] for all, "body": "..."})");
        break;
    case HarnessKind::prompts:
        shape = QStringLiteral(R"({"title": "...", "summary": "one line", "uses": ["work" | "review" | "planning" | "session"], "skills": ["skill-name"], "body": "..."})");
        break;
    }
    // documentText writes the "# " title line itself, so a body that brought its own would show
    // the title twice. A skill's body is asked to keep its heading.
    const QString tail = kind == HarnessKind::skills ? QStringLiteral(", starting with its heading") : QStringLiteral(" or the title heading");
    parts.append(QStringLiteral("Reply with only JSON, no preamble: ") + shape + QStringLiteral(". `body` is Markdown without front matter")
                 + tail + QStringLiteral("; Dovrin writes the front matter from the other fields."));
    return parts.join(QStringLiteral("\n\n"));
}

// All or nothing: the chain stops at the first field of the wrong type and the partly filled reply
// is discarded. `"issues": "acme/app#1"`, a string where a list belongs, fails even if the rest is
// good. Missing fields are fine, so `{}` decodes to a reply with nothing set, and unknown keys are
// ignored.
std::optional<AuthoringReply> decodeReply(const QJsonDocument &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.object();
    AuthoringReply r;
    const bool ok = readText(o, "name", r.name) && readText(o, "title", r.title) && readText(o, "description", r.description)
        && readText(o, "summary", r.summary) && readText(o, "status", r.status) && readText(o, "severity", r.severity)
        && readList(o, "repos", r.repos) && readList(o, "uses", r.uses) && readList(o, "skills", r.skills)
        && readList(o, "domains", r.domains) && readList(o, "issues", r.issues) && readText(o, "body", r.body);
    if (!ok)
        return std::nullopt;
    return r;
}

// Reduces a template to the text below its front matter and title. "---\ntype: plan\n---\n\n#
// Title\n\nText" gives "Text".
std::optional<QString> templateBody(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString rest = *text;
    if (rest.startsWith(QStringLiteral("---\n"))) {
        // The search starts at 4, just past the opening "---\n", and the 5 skipped afterwards is
        // the length of "\n---\n". With no closing fence the text is kept whole.
        const qsizetype end = rest.indexOf(QStringLiteral("\n---\n"), 4);
        if (end >= 0)
            rest = rest.mid(end + 5);
    }
    QStringList lines = rest.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = lines[i];
        bool blank = true;
        for (const QChar c : t)
            blank = blank && (c == u' ' || c == u'\t');
        if (blank)
            continue;
        // Only the first line that isn't blank can be the title, and "## Context" is not one. The
        // loop must end here either way, both to keep later headings and because removing a line
        // shifts the ones after it.
        if (t.startsWith(QStringLiteral("# ")))
            lines.removeAt(i);
        break;
    }
    const QString body = lines.join(u'\n').trimmed();
    if (body.isEmpty())
        return std::nullopt;
    return body;
}

// Makes a file name part of a-z, 0-9 and single hyphens, at most 50 characters long. Any other
// character separates words, accented letters included: "Fix: Café login" becomes "fix-caf-login".
QString makeSlug(const QString &title)
{
    QString spaced = title.toLower();
    for (QChar &c : spaced) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
            c = u' ';
    }
    QString slug;
    for (const QString &word : spaced.split(u' ', Qt::SkipEmptyParts)) {
        // Counts the joining hyphen, so a slug of 45 takes a word of 4 (45 + 1 + 4 = 50) but not
        // one of 5. Words are never cut; the first that doesn't fit ends the slug, even if a later
        // one would.
        const qsizetype length = slug.size() + (slug.isEmpty() ? 0 : 1) + word.size();
        if (length > 50)
            break;
        slug += (slug.isEmpty() ? QString() : QStringLiteral("-")) + word;
    }
    return slug.isEmpty() ? QStringLiteral("untitled") : slug;
}

// Requirements are filed by module and carry no date: module "Billing" and title "Refund rules"
// give "requirements/billing/refund-rules.md". Other kinds put the ISO date before the slug, so
// names sort by day and the same title can be used again on another day.
QString documentPath(HarnessKind kind, const QString &title, const QString &module, QDate today)
{
    const QString slug = makeSlug(title);
    if (kind == HarnessKind::requirements) {
        const QString moduleSlug = makeSlug(module);
        // "untitled" is what makeSlug returns when nothing usable is left, so it is read here as
        // no module given.
        return QStringLiteral("requirements/") + (moduleSlug == u"untitled" ? QStringLiteral("<module>") : moduleSlug) + u'/'
            + slug + QStringLiteral(".md");
    }
    return pluralWord(kind) + u'/' + today.toString(Qt::ISODate) + u'-' + slug + QStringLiteral(".md");
}

QString commitMessage(HarnessKind kind, const QString &title)
{
    return QStringLiteral("Dovrin: add the ") + typeWord(kind) + u' ' + title;
}

QString clashSentence(const QString &path)
{
    return QStringLiteral("There's already a ") + path + QStringLiteral(". Pick another name.");
}

// Looks for a clash twice: in the cached index, which can refuse before a commit is begun, and
// then at the head being built on. The strings and the configuration are taken by value so that
// they live in the coroutine across its waits; `store` is a reference and must outlive the task.
QCoro::Task<> commitNewDocument(HarnessStore &store, QString org, HarnessConfig harness, QString path, QString message,
                                QString text)
{
    if (const auto index = store.index(org, harness); index && index->documentAtPath(path))
        throw AppError(clashSentence(path));
    HarnessStore *stores = &store;
    const QString repo = harness.repo;
    // A lambda coroutine's captures live in the lambda object, not in the coroutine's own frame.
    // Keeping it in a named local holds them until the commit awaited below has finished.
    HarnessStore::ChangeFunction change = [stores, repo, path, message, text](QString head) -> QCoro::Task<std::optional<HarnessChange>> {
        // The cached index may be old or missing: look at the head this commit builds on.
        QStringList asked;
        asked.append(path);
        const QMap<QString, std::optional<QString>> there = co_await stores->fetchTexts(repo, head, asked);
        // A path missing from the map and one with no text both read as free. A file that exists
        // but is empty has a value, so it still counts as a clash.
        if (there.value(path).has_value())
            throw AppError(clashSentence(path));
        HarnessChange c;
        c.message = message;
        c.files.insert(path, text);
        co_return c;
    };
    co_await store.commit(org, harness, true, change);
}

} // namespace harnessauthoring

// Renders the front matter, the title heading and the body. Empty fields are left out rather than
// written blank, and severity appears for findings only, whatever the draft holds.
QString HarnessDocumentDraft::documentText() const
{
    using namespace harnessfrontmatter;
    QStringList lines{QStringLiteral("---"), QStringLiteral("type: ") + harnessauthoring::typeWord(kind)};
    if (!status.isEmpty())
        lines.append(scalarLine(QStringLiteral("status"), status));
    if (kind == HarnessKind::findings && !severity.isEmpty())
        lines.append(scalarLine(QStringLiteral("severity"), severity));
    if (!summary.isEmpty()) {
        // Puts the summary on one line for its scalar: "One\n\ntwo" becomes "One two", as the
        // empty piece is skipped.
        QStringList pieces = summary.split(u'\n', Qt::SkipEmptyParts);
        lines.append(scalarLine(QStringLiteral("summary"), pieces.join(u' ')));
    }
    if (!domains.isEmpty())
        lines.append(listLines(QStringLiteral("domains"), domains));
    if (!issues.isEmpty())
        lines.append(listLines(QStringLiteral("issues"), issues));
    lines.append(QStringLiteral("---"));
    lines.append(QString());
    // Takes the first and last character off what quoted returns, so it counts on exactly one
    // quote mark at each end.
    lines.append(QStringLiteral("# ") + quoted(title).mid(1).chopped(1));
    lines.append(QString());
    lines.append(body.trimmed());
    // This last empty item makes the joined text end with a newline.
    lines.append(QString());
    return lines.join(u'\n');
}

// Lays a reply over the draft: a field the reply didn't set keeps its value, while one that is set
// replaces it, even with an empty text or list. The reply's name, description, repos, uses and
// skills are not read here.
void HarnessDocumentDraft::apply(const AuthoringReply &reply)
{
    if (reply.title)
        title = *reply.title;
    if (reply.summary)
        summary = *reply.summary;
    if (reply.status) {
        // The known words depend on the draft's kind, and the match is exact. "open" is taken for
        // a finding but ignored for a plan, which keeps the status it had.
        const QStringList known = kind == HarnessKind::findings
            ? QStringList{QStringLiteral("open"), QStringLiteral("investigating"), QStringLiteral("fixing"), QStringLiteral("fixed"), QStringLiteral("wont-fix")}
            : QStringList{QStringLiteral("draft"), QStringLiteral("in-progress"), QStringLiteral("done")};
        if (known.contains(*reply.status))
            status = *reply.status;
    }
    // Taken whatever the kind, since documentText writes it for findings only. "High" with a
    // capital is ignored.
    if (reply.severity && QStringList{QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral("high"), QStringLiteral("critical")}.contains(*reply.severity))
        severity = *reply.severity;
    if (reply.domains)
        domains = *reply.domains;
    if (reply.issues)
        issues = *reply.issues;
    if (reply.body)
        body = *reply.body;
}
