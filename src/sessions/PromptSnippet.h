#pragma once

#include "foundation/Json.h"

#include <QList>
#include <QString>
#include <QUuid>

class Preferences;

//! One of the user's saved prompts for a running session: its menu title and the text typed into
//! the session exactly as stored (no placeholders). One list for the whole application, kept in
//! the preference "sessionsSnippets".
struct PromptSnippet
{
    QUuid id;
    QString title;
    QString prompt;

    friend bool operator==(const PromptSnippet &, const PromptSnippet &) = default;
    static constexpr auto fields = std::tuple{json::field("id", &PromptSnippet::id, json::uuidText),
                                              json::field("title", &PromptSnippet::title),
                                              json::field("prompt", &PromptSnippet::prompt)};

    //! "sessionsSnippets".
    static inline const QString preferenceKey = QStringLiteral("sessionsSnippets");

    //! The five built-in prompts; their ids are made once per run.
    static const QList<PromptSnippet> &defaults();
    //! The stored list (an empty one too), or the built-in one when nothing readable is stored.
    static QList<PromptSnippet> load(const Preferences &preferences);
    //! Stores the whole list.
    static void save(const QList<PromptSnippet> &snippets, Preferences &preferences);
};
