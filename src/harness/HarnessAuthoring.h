#pragma once

#include "harness/HarnessConfig.h"
#include "harness/HarnessModels.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class HarnessStore;

//! Claude's reply to a drafting request: every field optional.
struct AuthoringReply
{
    std::optional<QString> name;
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> summary;
    std::optional<QString> status;
    std::optional<QString> severity;
    std::optional<QStringList> repos;
    std::optional<QStringList> uses;
    std::optional<QStringList> skills;
    std::optional<QStringList> domains;
    std::optional<QStringList> issues;
    std::optional<QString> body;
};

//! A plan, requirement or finding as its editor holds it; empty texts are unset.
struct HarnessDocumentDraft
{
    HarnessKind kind = HarnessKind::plans;
    QString title;
    QString status;
    QString severity;
    QString summary;
    QStringList domains;
    QStringList issues;
    QString body;

    friend bool operator==(const HarnessDocumentDraft &, const HarnessDocumentDraft &) = default;

    //! The file: front matter (every value quoted on one line, so nothing typed or drafted can add
    //! a key), the title heading and the body.
    QString documentText() const;
    //! The reply's fields this editor takes; a status or severity the kind does not know is left.
    void apply(const AuthoringReply &reply);
};

// Drafting harness documents with Claude: the instructions per kind (the organisation's own or
// the built-in ones), the request, the reply and the names of new files.
namespace harnessauthoring {

//! "plan", "requirement", …
QString typeWord(HarnessKind kind);
QString defaultAuthoringPrompt(HarnessKind kind);
//! The organisation's instruction for the kind when it has a non-blank one, else the built-in;
//! {{org}}, {{harness}} (the primary harness, or "the harness") and {{today}} filled.
QString authoringPrompt(HarnessKind kind, const AuthoringSettings &authoring, const std::optional<HarnessConfig> &primary,
                        const QString &org, QDate today);
//! Whether the organisation stores an instruction of its own for the kind, whatever its text.
bool hasCustomPrompt(HarnessKind kind, const AuthoringSettings &authoring);
//! "CLAUDE.md", "STANDARDS.md", "<kind>/README.md", "<kind>/_template.md".
QStringList guidePaths(HarnessKind kind);
//! The whole request: the instruction, the ask, what is written so far, the guides, the first 80
//! documents of the kind already there, and the reply's shape.
QString draftingPrompt(HarnessKind kind, const QString &authoringPrompt, const QString &ask,
                       const std::optional<QString> &soFar, const QStringList &guides, const QList<HarnessDocument> &existing);
//! The reply as JSON; none when a key holds a value of the wrong type.
std::optional<AuthoringReply> decodeReply(const QJsonDocument &json);
//! A template file's body without its front matter and first heading; none when nothing is left.
std::optional<QString> templateBody(const std::optional<QString> &text);
//! A file-name slug of at most 50 characters of whole words; "untitled" when nothing is left.
QString makeSlug(const QString &title);

//! Where a new document is saved: "plans/<today>-<slug>.md", "findings/<today>-<slug>.md", or
//! "requirements/<module slug>/<slug>.md" ("<module>" while the module gives no slug).
QString documentPath(HarnessKind kind, const QString &title, const QString &module, QDate today);
//! "Dovrin: add the finding <title>".
QString commitMessage(HarnessKind kind, const QString &title);
//! "There's already a <path>. Pick another name."
QString clashSentence(const QString &path);

//! Commits `text` as the new file `path` of `harness`, refusing (with clashSentence) when the
//! head the commit builds on already holds that path, so a document added since the index was
//! read is never overwritten. Throws what the store throws.
QCoro::Task<> commitNewDocument(HarnessStore &store, QString org, HarnessConfig harness, QString path, QString message,
                                QString text);

} // namespace harnessauthoring
