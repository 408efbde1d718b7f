#pragma once

#include "harness/HarnessAuthoring.h"
#include "harness/HarnessPromptLibrary.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class HarnessStore;

// The rules of the harness editors that are not drawing: what each form becomes as a file, where
// it is saved, what its commit says and how Claude's reply fills it. The sheets in
// HarnessEditors.h hold the fields and call these.

namespace harnessauthoring {

//! "Plan with Claude", else "New " and the kind's singular word capitalised ("New Requirement").
QString newDocumentTitle(HarnessKind kind);
//! The guide files of the kind (guidePaths) at the commit of the harness's cached index, by path;
//! empty without an index or when the read fails. Never throws.
QCoro::Task<QMap<QString, QString>> guideTexts(HarnessStore &store, HarnessKind kind, QString org, HarnessConfig harness);
//! One commit of `files` (none removes a file) with the index reloaded afterwards. Throws what the
//! store throws.
QCoro::Task<> commitFiles(HarnessStore &store, QString org, HarnessConfig harness, QString message,
                          QMap<QString, std::optional<QString>> files);
//! Splits at ",", trims spaces and tabs, drops empty pieces; order and duplicates stay.
QStringList parseList(const QString &text);
//! The Draft with Claude footer for the kind.
QString draftFooter(HarnessKind kind);
//! The ask's placeholder for the kind.
QString askPlaceholder(HarnessKind kind);

} // namespace harnessauthoring

//! A skill as its editor holds it: the Name, Description, Repos and Instructions fields.
struct SkillForm
{
    QString name;
    QString summary;
    QString repos;
    QString text = templateText();

    friend bool operator==(const SkillForm &, const SkillForm &) = default;

    //! The thirteen-line template a new skill starts from.
    static QString templateText();
};

namespace harnessskill {

//! The front-matter keys the editor writes or drops itself; the others of an edited skill stay.
inline const QSet<QString> ownKeys{QStringLiteral("type"), QStringLiteral("name"), QStringLiteral("description"),
                                   QStringLiteral("summary"), QStringLiteral("repos")};

//! The Repos field as a list: pieces trimmed, empty ones and "all" (any letter case) dropped.
QStringList repoList(const QString &repos);
//! The Description field on one line.
QString description(const QString &summary);
//! An edited skill's own path; for a new one "skills/<fileSlug of the name, or of "skill">.md".
QString filePath(const HarnessDocument *document, const QString &name);
//! The file: front matter (every value quoted on one line, so nothing typed or drafted can add a
//! key or end it), then the instructions trimmed, ending in one line feed.
QString documentText(const SkillForm &form, const HarnessDocument *document);
//! The fields an existing skill document gives; none for a document that is not a skill.
std::optional<SkillForm> load(const HarnessDocument &document);
//! The instructions of a document: its text without the front matter, trimmed.
QString instructions(const QString &text);
//! What is written so far for Claude: none while name and description are both empty.
std::optional<QString> currentDraft(const SkillForm &form, const HarnessDocument *document);
//! Claude's name (as a slug), description or summary, repos and body; nothing else.
void apply(SkillForm &form, const AuthoringReply &reply);
//! "Dovrin: add the <slug> skill" or "Dovrin: update the <slug> skill".
QString commitMessage(bool isNew, const QString &name);
//! "Dovrin: remove the <name as typed> skill".
QString removalMessage(const QString &name);
//! Whether Commit can start: a name and instructions that are not blank.
bool canCommit(const SkillForm &form);

} // namespace harnessskill

//! A team prompt as its editor holds it.
struct PromptForm
{
    QString title;
    QString fileName;
    QString summary;
    QSet<PromptUse> uses{PromptUse::work, PromptUse::review, PromptUse::planning, PromptUse::session};
    bool isDefault = false;
    QString repos;
    QSet<QString> skills;
    QString text;

    friend bool operator==(const PromptForm &, const PromptForm &) = default;
};

namespace harnessprompteditor {

//! An edited prompt's own path; for a new one "prompts/<fileSlug of the file name, else the title>.md".
QString filePath(const HarnessPrompt *prompt, const PromptForm &form);
//! A title and a use, and a body that is not blank.
bool canCommit(const PromptForm &form);
//! The fields of an existing prompt.
PromptForm load(const HarnessPrompt &prompt);
//! The prompt the form stands for; skills the library knows in its order, then the others sorted.
HarnessPrompt editedPrompt(const PromptForm &form, const HarnessPrompt *prompt, const HarnessPromptLibrary &library);
//! What is written so far for Claude: none while title and text are both empty.
std::optional<QString> currentDraft(const PromptForm &form, const HarnessPrompt *prompt, const HarnessPromptLibrary &library);
//! Claude's title, summary (else description), known uses, library skills and body.
void apply(PromptForm &form, const AuthoringReply &reply, const HarnessPromptLibrary &library);
//! "Dovrin: add the <title> prompt" or "Dovrin: update the <title> prompt".
QString commitMessage(bool isNew, const QString &title);
QString removalMessage(const QString &title);
//! "Work on an issue", "Reviews", "Planning", "In a session".
QString useLabel(PromptUse use);
//! The line under a prompt in the settings: where it is offered; a default and for which repos;
//! its skills.
QString promptSummary(const HarnessPrompt &prompt);

} // namespace harnessprompteditor

namespace authoringsection {

//! "Plans", "Requirements", … as the picker labels them.
QString label(HarnessKind kind);
//! The organisation's stored text for the kind, as stored (blank or not), else the built-in one.
QString effectiveInstruction(HarnessKind kind, const AuthoringSettings &authoring);
//! The help text under the editor.
QString footerText(HarnessKind kind);

} // namespace authoringsection
