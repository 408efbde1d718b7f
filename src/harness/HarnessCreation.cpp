/*
 * Sets up a new harness: makes a private GitHub repository, records it in the organisation's
 * settings and commits a starter set of files to it. create() runs these steps in that order,
 * retrying only the commit, so a failure there leaves both the repository and its settings entry
 * in place. The files come from a table of templates that starterLayout() fills with the
 * organisation, the repository and the code repositories to list. layoutRepos() proposes that list
 * from pull request activity, and isValidName() checks a name's characters.
 */
#include "harness/HarnessCreation.h"

#include "foundation/Async.h"
#include "harness/HarnessGitHub.h"
#include "harness/HarnessSettings.h"
#include "harness/HarnessStore.h"
#include "org/OrgConfigStore.h"
#include "org/SettingsHistory.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// The starter files, as written into a new harness; the marks in double brackets are filled in.
struct StarterFile
{
    // Both members point at null-terminated UTF-16 literals, which live as long as the program;
    // starterLayout() copies them into QStrings. The path is relative to the repository's root.
    const char16_t *path;
    const char16_t *text;
};

// Only the four ⟦…⟧ marks that starterLayout() knows are replaced: clone lines, project rows,
// repository and org. A new mark needs a replacement there, or it lands in the repository as
// written. Single braces such as {repo} and double ones such as {{issue}} pass through untouched
// and belong to the finished files. projects/.gitkeep is there because git stores no empty
// folders, and the .gitignore entry exempts it from the rule that ignores the rest of projects/.
const StarterFile starterFiles[] = {
    {u"README.md", uR"starter(# ⟦repository⟧

⟦org⟧'s harness: the plans, requirements, findings and skills that sit beside the code, and
the place Claude Code sessions start from.

Clone the code repos into `projects/` (they're ignored here):

```bash
cd projects
⟦clone lines⟧
```

Dovrin does this for you when you Work on an issue, and gives each issue a git worktree under
`.worktrees/<branch>/<repo>`.
)starter"},
    {u"CLAUDE.md", uR"starter(# Harness

The orchestration repo for ⟦org⟧'s work across repos with Claude Code. Plans and
requirements live here; the code lives in the repos under `projects/`.

## Projects

| Project | Path | Guide |
| ------- | ---- | ----- |
⟦project rows⟧

Read a project's own guide (`CLAUDE.md`, and `AGENTS.md` where it has one) before changing
anything in it. Those hold its architecture and conventions; don't repeat them here.

## Where work happens

- `projects/<repo>` is the shared clone of each repo, kept on its default branch.
- Each issue gets a worktree per repo it touches: `.worktrees/<branch>/<repo>`, the branch
  named `<issue number>-<short title>`. Work there, never in `projects/`.
- Work spanning repos puts each repo's worktree side by side under the same
  `.worktrees/<branch>/`, and each repo gets its own commit and PR, referencing the same issue.

## Workflow

1. **Understand.** Read the issue, its discussion and any requirement or plan for it here.
2. **Scout.** Explore the affected repos and read their guides.
3. **Plan.** Write the plan in `plans/YYYY-MM-DD-<slug>.md` from `plans/_template.md`, with
   the issue in its front matter, and present it for review.
4. **Agree.** Nothing is implemented until the plan is agreed.
5. **Implement.** Work through the plan, ticking `- [ ]` to `- [x]` as each task lands, so an
   interrupted session can pick up where it left off.
6. **PR.** Open a PR per repo with `Closes owner/repo#123` in its body.

## Documents

Every requirement, plan, finding and skill starts with YAML front matter (`type`, `status`,
`summary`, `domains`, `issues`, and for plans `touches`), as `STANDARDS.md` sets out. Scout
by front matter first: read the summaries, and open a document only when one says it
matters.

## Folders

- `requirements/<module>/`: what a feature must do (`_template.md`).
- `plans/`: every plan, dated (`YYYY-MM-DD-slug.md`), from `_template.md`.
- `findings/`: investigations and what they found, dated (`YYYY-MM-DD-topic.md`).
- `skills/`: reusable workflows for Claude Code (`skills/README.md`).
- `prompts/`: the team's prompts for Claude Code sessions, offered by Dovrin when work, a
  review or planning starts (`prompts/README.md`).
- `sessions/`: Dovrin's record of each Claude Code session, with the brief it started from.
- `.dovrin/`: the team's settings and people's dates, kept by Dovrin. Don't edit by hand.

## Principles

- Read before writing, and follow each repo's established patterns.
- Do what the requirement asks; don't refactor beside it.
- One concern per commit and PR, each tracing back to an issue.
)starter"},
    {u"STANDARDS.md", uR"starter(# Document standards

Every requirement, plan, finding and skill starts with YAML front matter: the facts about
it that people, scouts and tools (Dovrin) read without opening the whole document. GitHub
shows it as a table at the top of the file.

```yaml
---
type: plan
status: in-progress
summary: >
  One or two sentences: what it changes or found, and why.
domains: [billing]
issues: [⟦org⟧/{repo}#123]
touches: [⟦org⟧/{repo}]
---
```

| Field | For | What it holds |
| ----- | --- | ------------- |
| `type` | all | `requirement`, `plan`, `finding` or `skill` |
| `status` | all but skills | One value from the list below, never a sentence |
| `summary` | all | A sentence or two for deciding whether to open it, as a `>` block |
| `domains` | all | The product areas it belongs to, from the list below, the main one first |
| `issues` | when there is one | The issues it's about, as `owner/repo#123` |
| `touches` | plans, findings | The code it changes, as `owner/repo` or `owner/repo:path` |
| `owner` | optional | The GitHub login driving it |

Statuses:

- Requirements: `draft`, `in-progress`, `done`
- Plans: `draft`, `agreed`, `in-progress`, `blocked`, `done`, `abandoned`
- Findings: `open`, `investigating`, `fixing`, `fixed`, `wont-fix`, with a `severity` of
  `low`, `medium`, `high` or `critical`

## Where documents go

```
requirements/<module>/<feature>.md
plans/YYYY-MM-DD-<slug>.md
findings/YYYY-MM-DD-<slug>.md
skills/<name>.md
prompts/<name>.md
```

## Domains

List the product's domains here, in lower case with hyphens, so everyone uses the same
names.
)starter"},
    {u"requirements/README.md", uR"starter(# Requirements

One folder per module, each requirement a Markdown file from `_template.md`, with the front
matter `STANDARDS.md` sets out. Plans for implementing them go in `plans/`, pointing back
with `requirement:`.
)starter"},
    {u"requirements/_template.md", uR"starter(---
type: requirement
status: draft
summary: >
  {One or two sentences: what the feature lets people do, and why.}
domains: [{domain}]
issues: [⟦org⟧/{repo}#{number}]
---

# {Feature name}

{What it's for.}

## Requirements

### {Requirement}

{What it must do, and why.}

#### Acceptance criteria

- [ ] {A check that shows it's done}
)starter"},
    {u"plans/_template.md", uR"starter(---
type: plan
status: draft
summary: >
  {One or two sentences: what this changes, and why.}
domains: [{domain}]
issues: [⟦org⟧/{repo}#{number}]
touches: [⟦org⟧/{repo}]
requirement: requirements/{module}/{feature}.md
branch: {number}-{short-title}
---

# {Plan title}

## Context

{What prompted it, and what's already there.}

## Approach

{The change, repo by repo, and the decisions made along the way.}

## Tasks

Tick each off as it lands, so an interrupted session can pick up where it left off.

- [ ] {Task}
)starter"},
    {u"findings/_template.md", uR"starter(---
type: finding
status: open
severity: low
summary: >
  {One or two sentences: what behaves unexpectedly, and the mechanism behind it.}
domains: [{domain}]
issues: [⟦org⟧/{repo}#{number}]
touches: [⟦org⟧/{repo}]
---

# {What was seen, as a sentence}

## Summary

## Mechanism

## Blast radius
)starter"},
    {u"findings/README.md", uR"starter(# Findings

Investigations and what they found, one file each, named `YYYY-MM-DD-topic.md`. Name the
issue it's for (`owner/repo#123`) so Dovrin links it.
)starter"},
    {u"skills/README.md", uR"starter(# Skills

Reusable workflows for Claude Code, shared across the projects. Each is a Markdown file with
front matter:

```markdown
---
type: skill
name: skill-name
description: What it does, in a line
repos: all
---

{The instructions}
```

Name files in lowercase kebab case, matching `name`.
)starter"},
    {u"prompts/README.md", uR"starter(# Prompts

The team's prompts for Claude Code sessions. Dovrin offers them when a session starts (Work
on This, Review with Claude, planning) with the defaults ticked, adds what's picked to the
session's first prompt, and lists those for use in a session in the menu under its terminal.
Edit them in Dovrin (the org's Settings, under Harness) or here, one file each:

```markdown
---
type: prompt
summary: >
  What it's for, in a line.
use: [work, review, planning, session]  # where it's offered; all when left out
default: true                          # ticked when a session starts
repos: [api]                           # only the default for these repos
skills: [triage]                       # skills it brings, by name
---

# Title

What Claude is told. {{issue}}, {{title}}, {{url}}, {{repo}}, {{number}} and {{branch}}
are filled in.
```

A default for a repo (the issue's, its PRs' or the PR reviewed) takes the place of the
general defaults there, so a repo can have reviews of its own.
)starter"},
    {u"prompts/_template.md", uR"starter(---
type: prompt
summary: >
  What it's for, in a line.
use: [review]
---

# Title

What Claude is told.
)starter"},
    {u"sessions/README.md", uR"starter(# Sessions

Dovrin records each Claude Code session here when you Work on an issue:
`sessions/<repo>-<number>/brief.md` is what the session started from, and `session.json` who
started it, where, on which branch, and its pull requests.
)starter"},
    {u".dovrin/README.md", uR"starter(# Dovrin

The team's settings and people's dates, kept by Dovrin as JSON, one concern to a file. Dovrin
commits every change here through the GitHub API, after asking. Edit them in Dovrin rather
than by hand.
)starter"},
    {u".gitignore", uR"starter(# Code repos and the worktrees sessions make, each their own git repo.
/projects/*
!/projects/.gitkeep
/.worktrees/
.DS_Store
)starter"},
    {u"projects/.gitkeep", uR"starter()starter"},
};

} // namespace

namespace harnesscreation {

// Picks at most 12 repositories for the starter files, the busiest first, where activity is open
// plus merged pull requests. One with neither is left out, as is one the organisation's exclusion
// and focus settings rule out. The result may be empty, which starterLayout() handles with
// placeholder lines.
QStringList layoutRepos(const QList<RepositoryOption> &options, const OrgConfig &config)
{
    QList<RepositoryOption> busy;
    for (const RepositoryOption &option : options)
        if (option.openPullRequests + option.merged >= 1 && !isRepoExcluded(option.name, config.excludedRepos, config.focusRepos))
            busy.append(option);
    // A stable sort keeps repositories with equal totals in the order they came. With totals of 5
    // (3 open, 2 merged), 5 (0 and 5) and 8 (1 and 7), the third moves to the front and the first
    // two keep their order.
    std::stable_sort(busy.begin(), busy.end(), [](const RepositoryOption &a, const RepositoryOption &b) {
        return a.openPullRequests + a.merged > b.openPullRequests + b.merged;
    });
    QStringList names;
    // mid() stops at the end of a shorter list, so fewer than 12 entries need no check.
    for (const RepositoryOption &option : busy.mid(0, 12))
        names.append(option.name);
    return names;
}

// Gathers the options from the snapshot and the merged history, then applies the rule above.
// Without a history source, or when it has nothing for the organisation, a null pointer is passed
// on in its place.
QStringList layoutRepos(const OrgSnapshot *snapshot, const SettingsHistorySource *history, const QString &org,
                        const OrgConfig &config)
{
    const std::optional<MergedHistory> merged = history ? history->read(org) : std::nullopt;
    // The pointer refers to the local optional, which lives until this function returns, so it is
    // valid throughout the call.
    return layoutRepos(settingsrows::repositoryOptions(snapshot, merged ? &*merged : nullptr), config);
}

// Accepts ASCII letters, digits, hyphens, underscores and dots: "acme-harness" and "docs.v2" pass,
// "my repo" and "café" do not. The test against 128 is needed because isLetterOrNumber() is also
// true for letters and digits of other scripts.
bool isValidName(const QString &name)
{
    // all_of() is true for an empty range, so an empty name has to be refused first.
    if (name.isEmpty())
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.');
    });
}

// Builds one line of the project table in CLAUDE.md from a full or bare name: "acme/api" and "api"
// both give the row for projects/api.
QString starterProjectRow(const QString &repo)
{
    const QStringList pieces = repo.split(u'/', Qt::SkipEmptyParts);
    // Empty pieces are skipped, so "acme/api/" still gives "api". A text with no pieces at all is
    // used as it stands, since last() must not be called on an empty list.
    const QString name = pieces.isEmpty() ? repo : pieces.last();
    return QStringLiteral("| {name} | `projects/{name}` | `projects/{name}/CLAUDE.md` |").replace(QStringLiteral("{name}"), name);
}

// Returns the finished files as path to text and touches neither the network nor the settings. The
// repositories need their full names here, because each clone address is the host followed by the
// entry as given.
QMap<QString, QString> starterLayout(const QString &org, const QString &repository, const QStringList &repos,
                                     const QString &webHost)
{
    QStringList clones;
    QStringList rows;
    for (const QString &repo : repos) {
        clones.append(QStringLiteral("git clone https://") + webHost + u'/' + repo);
        rows.append(starterProjectRow(repo));
    }
    // With no repositories to list, one sample clone line and one sample row are written, both
    // keeping a literal {name} for a person to fill in. Without them the code block and the table
    // would be left with no entry.
    if (repos.isEmpty()) {
        clones.append(QStringLiteral("git clone https://") + webHost + u'/' + org + QStringLiteral("/{name}"));
        rows.append(QStringLiteral("| {name} | `projects/{name}` | `projects/{name}/CLAUDE.md` |"));
    }
    QMap<QString, QString> files;
    for (const StarterFile &file : starterFiles) {
        // Each file goes through all four replacements; a mark it does not contain simply changes
        // nothing.
        QString text = QString::fromUtf16(file.text);
        // The repository and logins go in last, so a name holding a mark is left as it is.
        text.replace(QStringLiteral("\u27e6clone lines\u27e7"), clones.join(u'\n'));
        text.replace(QStringLiteral("\u27e6project rows\u27e7"), rows.join(u'\n'));
        text.replace(QStringLiteral("\u27e6repository\u27e7"), repository);
        text.replace(QStringLiteral("\u27e6org\u27e7"), org);
        // The map is keyed by path, so it iterates in path order rather than table order, and a
        // path listed twice in the table would keep its later text.
        files.insert(QString::fromUtf16(file.path), text);
    }
    return files;
}

namespace {

// The part of GitHub's reply that is decoded.
struct CreatedRepository
{
    // Required, and used for everything after creation in place of the requested name. A personal
    // repository belongs to the signed-in account, so its owner can differ from the organisation
    // in the request.
    QString fullName;
    std::optional<QString> defaultBranch;
    static constexpr auto fields = std::tuple{json::field("fullName", &CreatedRepository::fullName),
                                              json::optional("defaultBranch", &CreatedRepository::defaultBranch)};
};

// Gives async::sleepFor the single-argument form that create() calls, as the pause used when the
// caller supplies none.
QCoro::Task<> sleepFor(std::chrono::milliseconds wait)
{
    co_await async::sleepFor(wait, {});
}

} // namespace

// The request and both callbacks are taken by value, so they stay alive in the coroutine while it
// is suspended. The store and the settings are references and must outlive the task. An error
// while creating the repository passes straight to the caller; one from the commit is retried and
// finally reworded to say that the repository exists.
QCoro::Task<HarnessConfig> create(GitHubAPI api, HarnessStore &store, OrgConfigStore &configs, Request request,
                                  Progress progress, Wait wait)
{
    // Serves the progress text only; the name that counts comes back from GitHub.
    const QString wanted = request.org + u'/' + request.name;
    if (progress)
        progress(QStringLiteral("Creating ") + wanted);
    QJsonObject body;
    body.insert(QStringLiteral("name"), request.name);
    body.insert(QStringLiteral("description"), description);
    body.insert(QStringLiteral("private"), true);
    // Has GitHub make a first commit, so the repository already has a branch for the layout commit
    // to build on. That commit includes a README.md, which the layout supplies its own text for.
    body.insert(QStringLiteral("auto_init"), true);
    // A personal repository is created under the signed-in account, any other under the
    // organisation, and GitHub has a separate endpoint for each.
    const QString path = request.personal ? QStringLiteral("user/repos") : QStringLiteral("orgs/") + request.org + QStringLiteral("/repos");
    // Nothing is recorded before GitHub made the repository.
    const CreatedRepository created
        = co_await api.restPost<CreatedRepository>(path, QJsonDocument(body).toJson(QJsonDocument::Compact));

    HarnessConfig harness;
    harness.repo = created.fullName;
    harness.repos = request.otherFor;
    // Whether otherFor is set decides the role, not what it holds: unset makes this the primary
    // harness, replacing one already recorded, while a set list, even an empty one, appends it to
    // the others. This happens before the layout commit, so the organisation keeps its entry for
    // the new repository even if that commit never succeeds.
    configs.updateSlice<HarnessSettings>(request.org, [&harness, &request](HarnessSettings &settings) {
        if (!request.otherFor)
            settings.harness = harness;
        else
            settings.otherHarnesses.append(harness);
    });

    if (progress)
        progress(QStringLiteral("Committing the layout"));
    // request.repos are the code repositories written into the files, separate from otherFor,
    // which names those the harness serves.
    const QMap<QString, QString> layout = starterLayout(request.org, created.fullName, request.repos, request.webHost);
    // Ignores its argument and offers the same files on every attempt. The layout is captured by
    // value and lives in this function object rather than in the coroutine it starts, so the
    // object has to outlast each commit; as a local of create() it does.
    HarnessStore::ChangeFunction change = [layout](QString) -> QCoro::Task<std::optional<HarnessChange>> {
        HarnessChange c;
        c.message = QStringLiteral("Harness layout, from Dovrin");
        for (auto it = layout.cbegin(); it != layout.cend(); ++it)
            c.files.insert(it.key(), it.value());
        co_return c;
    };
    const Wait pause = wait ? wait : Wait(sleepFor);
    // Makes up to four attempts, with failures counting the ones before the current. A success
    // returns from inside the loop, and a fourth failure, when the count is 3, throws, so the loop
    // has no other end condition.
    for (int failures = 0;; ++failures) {
        // Carries the error's text out of the handler, because C++ does not allow co_await inside
        // a catch block and the pause must therefore come after it. Only an AppError is retried;
        // another exception type leaves create() at once.
        std::optional<QString> sentence;
        try {
            co_await store.commit(request.org, harness, true, change);
            co_return harness;
        } catch (const AppError &error) {
            sentence = error.message();
        }
        // A repository GitHub only just made may not take a commit at once: try again a little later.
        if (failures == 3)
            throw AppError(QStringLiteral("Created ") + created.fullName + QStringLiteral(", but couldn't commit its layout: ") + *sentence);
        // The wait grows with each failure: 2, 4 and then 6 seconds, 12 in all before the last
        // attempt.
        co_await pause(std::chrono::seconds(2 * (failures + 1)));
    }
}

} // namespace harnesscreation
