/*
 * Reads and writes the saved prompts as one JSON value in the preferences, falling back to a
 * built-in list. Nothing is cached between calls: load() decodes afresh and save() replaces the
 * whole value, so a caller changes the list by loading, editing and saving it all.
 */
#include "sessions/PromptSnippet.h"

#include "platform/Preferences.h"

const QList<PromptSnippet> &PromptSnippet::defaults()
{
    // Made on the first call and shared afterwards, so the ids stay equal between calls within a
    // run and can be compared.
    static const QList<PromptSnippet> builtIn{
        {QUuid::createUuid(), QStringLiteral("Run the tests"),
         QStringLiteral("Run the tests for what you've changed, and fix anything that fails.")},
        {QUuid::createUuid(), QStringLiteral("Rebase and push"),
         QStringLiteral("Fetch origin, rebase each worktree's branch on its default branch, resolve any conflicts, run "
                        "the tests, and push.")},
        {QUuid::createUuid(), QStringLiteral("Write the PR description"),
         QStringLiteral("Write or update the pull request description for each PR: what changed, why, and how it was "
                        "tested. Keep \"Closes\" for the issue.")},
        {QUuid::createUuid(), QStringLiteral("Explain the changes so far"),
         QStringLiteral("Summarise what you've changed so far, file by file, and what's left to do. Don't change anything.")},
        {QUuid::createUuid(), QStringLiteral("Commit what's done"),
         QStringLiteral("Commit what's done in each worktree with clear messages, and push.")},
    };
    return builtIn;
}

QList<PromptSnippet> PromptSnippet::load(const Preferences &preferences)
{
    const QByteArray stored = preferences.bytesValue(preferenceKey);
    // A list the user emptied is stored as "[]", which is two bytes, so it isn't mistaken for a
    // missing value.
    if (stored.isEmpty())
        return defaults();
    try {
        return json::decode<QList<PromptSnippet>>(stored);
    } catch (const json::DecodeError &) {
        // Unreadable: offered as if nothing were stored, and replaced by the next save.
        return defaults();
    }
}

void PromptSnippet::save(const QList<PromptSnippet> &snippets, Preferences &preferences)
{
    preferences.setValue(preferenceKey, json::encode(snippets));
}
