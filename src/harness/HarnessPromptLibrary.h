#pragma once

#include "harness/HarnessModels.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

//! Where a team prompt applies: starting work on an issue, a review, a planning session, or sent
//! inside a running session.
enum class PromptUse
{
    work,
    review,
    planning,
    session
};

namespace promptuse {
//! "work", "review", "planning", "session".
QString rawValue(PromptUse use);
//! The use a text names, matched exactly.
std::optional<PromptUse> fromRawValue(const QString &raw);
inline constexpr PromptUse all[] = {PromptUse::work, PromptUse::review, PromptUse::planning, PromptUse::session};
} // namespace promptuse

//! One team prompt: a Markdown document under "prompts/" of a harness.
struct HarnessPrompt
{
    //! The document's path in the harness: the prompt's identity.
    QString path;
    //! The file name without its folder and ".md".
    QString name;
    QString title;
    std::optional<QString> summary;
    //! In the order the document lists them; all four when it names none it knows.
    QList<PromptUse> uses;
    bool isDefault = false;
    //! Repositories a default is limited to, bare names or "owner/name"; empty: every repository.
    QStringList repos;
    //! Skill names or paths, as written.
    QStringList skills;
    //! The prompt text, with "{{key}}" placeholders.
    QString body;
    QMap<QString, QStringList> otherFields;

    friend bool operator==(const HarnessPrompt &, const HarnessPrompt &) = default;

    //! The prompt a "prompts" document holds; none for a document of another kind.
    static std::optional<HarnessPrompt> fromDocument(const HarnessDocument &document);
    //! The prompt as a document: front matter, the title heading, the body. Every value is
    //! written so that reading it back gives exactly it (see harnessfrontmatter).
    QString documentText() const;
};

//! One skill: a Markdown document under "skills/" of a harness.
struct HarnessSkill
{
    QString path;
    QString name;
    std::optional<QString> summary;

    friend bool operator==(const HarnessSkill &, const HarnessSkill &) = default;

    //! The skill a "skills" document holds; none for a document of another kind.
    static std::optional<HarnessSkill> fromDocument(const HarnessDocument &document);
};

//! The team prompts and skills chosen for one session, by document path, and the user's own note.
struct PromptChoice
{
    QSet<QString> prompts;
    QSet<QString> skills;
    QString note;

    friend bool operator==(const PromptChoice &, const PromptChoice &) = default;
};

//! The team's prompts and skills of one harness index. A value built afresh from the index each
//! time it is needed; nothing here has side effects.
struct HarnessPromptLibrary
{
    //! By title, letter case aside (equal titles in index order).
    QList<HarnessPrompt> prompts;
    //! By name, the same way.
    QList<HarnessSkill> skills;

    friend bool operator==(const HarnessPromptLibrary &, const HarnessPromptLibrary &) = default;

    //! The library of an index; empty without one.
    static HarnessPromptLibrary fromIndex(const HarnessIndex *index);

    bool isEmpty() const { return prompts.isEmpty() && skills.isEmpty(); }
    //! The prompts offered for `use`, in library order.
    QList<HarnessPrompt> promptsForUse(PromptUse use) const;
    //! The skill a prompt's reference means: by name letter case aside, else by exact path.
    std::optional<HarnessSkill> skillNamed(const QString &reference) const;
    //! The paths of the skills a prompt's references resolve to (unresolved ones dropped).
    QSet<QString> skillPaths(const HarnessPrompt &prompt) const;
    //! What a session of `use` on `repos` starts from: the defaults for one of the repositories
    //! when there are any, else the defaults that name no repository; their skills; no note.
    PromptChoice defaultChoice(PromptUse use, const QStringList &repos) const;
    //! The text added to a session's first prompt: the chosen prompts in library order with their
    //! placeholders filled, the chosen skills, then the note; none when that is nothing.
    std::optional<QString> composePrompt(const PromptChoice &choice, const QHash<QString, QString> &values) const;
    //! The text that sends one prompt into a running session; never empty-handed: a prompt
    //! outside the library gives its filled body.
    QString composeSinglePrompt(const HarnessPrompt &prompt, const QHash<QString, QString> &values) const;
};

// Front matter as this program writes it. Values come from users, teammates and Claude, so each is
// written quoted, on one line, and lists one item a line: a line break, a comma, a bracket or
// "---" in a value can never add a key or end the front matter.
namespace harnessfrontmatter {

//! `value` on one line (line breaks become spaces) in double quotes.
QString quoted(const QString &value);
//! "key: \"value\"".
QString scalarLine(const QString &key, const QString &value);
//! "key: []" for no values, else "key:" and one quoted "  - item" line per value.
QStringList listLines(const QString &key, const QStringList &values);
//! Whether a key can be written as one: letters, digits, "-" and "_" only.
bool isWritableKey(const QString &key);

} // namespace harnessfrontmatter

//! A file-name stem: ASCII letters and digits, lower case, words joined by "-"; "prompt" when
//! nothing is left.
QString fileSlug(const QString &text);

namespace promptlibrary {
//! Every "{{key}}" of `values` in `text` replaced by its value; other placeholders stay.
QString fillPlaceholders(QString text, const QHash<QString, QString> &values);
} // namespace promptlibrary
