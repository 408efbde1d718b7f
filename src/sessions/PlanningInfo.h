#pragma once

#include "foundation/Json.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

//! What a planning session plans: its topic, the harness document it starts from (when it has
//! one), the documents shared with it and the slug its branch, folders and plan file are named by.
//! Made once with the session; only `documents` grows, one entry per shared file.
struct PlanningInfo
{
    //! One file shared into the session's docs folder. Sharing the same file twice makes two.
    struct Document
    {
        QUuid id;
        //! The file's name as it lies in the docs folder.
        QString name;
        //! The user let it be committed with the plan.
        bool commit = false;
        QDateTime sharedAt;

        friend bool operator==(const Document &, const Document &) = default;

        static constexpr auto fields = std::tuple{json::field("id", &Document::id, json::uuidText),
                                                  json::field("name", &Document::name),
                                                  json::field("commit", &Document::commit),
                                                  json::field("sharedAt", &Document::sharedAt, json::referenceDate)};
    };

    QString topic;
    //! The path inside the harness of the document the plan starts from.
    std::optional<QString> documentPath;
    QList<Document> documents;
    QString slug;

    friend bool operator==(const PlanningInfo &, const PlanningInfo &) = default;

    static constexpr auto fields = std::tuple{json::field("topic", &PlanningInfo::topic),
                                              json::optional("documentPath", &PlanningInfo::documentPath),
                                              json::field("documents", &PlanningInfo::documents),
                                              json::field("slug", &PlanningInfo::slug)};

    //! The slug of a topic: its ASCII letters and digits in lower case, every other character
    //! (a whole grapheme, so "é" too) breaking words, whole words joined by "-" while the slug
    //! stays within 40 characters; "plan" when no word fits.
    static QString makeSlug(const QString &topic);
    //! The values of a planning session's prompt placeholders: "title" and "topic" (both the
    //! topic), "repo" (the harness) and "branch".
    static QHash<QString, QString> promptValues(const QString &topic, const QString &repo, const QString &branch);
    //! `templateText` with {{topic}}, {{plan}}, {{docs}}, {{assets}} and {{starting_point}} filled
    //! for this payload on `branch`, the plan file dated `today`; other placeholders stay.
    QString fillPrompt(const QString &branch, const QString &templateText, QDate today) const;

    //! "plan-<slug>".
    static QString branchFor(const QString &slug) { return QStringLiteral("plan-") + slug; }
    //! "plans/<day>-<slug>.md", "plans/assets/<slug>/" and ".worktrees/<branch>/docs/", relative
    //! to the harness checkout's root, where Claude runs.
    QString planFile(QDate day) const;
    QString assetsFolder() const;
    static QString docsFolder(const QString &branch);
    //! "brief.md": "# Planning: <topic>", a blank line, and "Starting from `<path>` in the harness."
    //! when the plan starts from a document.
    QString brief() const;
};

namespace planning {

//! How large one shared file may be: it travels whole inside the copy script.
inline constexpr qint64 maxSharedBytes = 50LL * 1024 * 1024;

//! A file ready to go into a session's docs folder: its name there, its bytes, and its plain-text
//! copy when it is a word-processor document the converter read.
struct SharedFile
{
    QString name;
    QByteArray bytes;
    std::optional<QByteArray> textCopy;
    bool commit = false;
};

//! The bash script that writes the files into `folder` (a path on the machine the session runs
//! on, "~" meaning its home): "set -e", the folder made and entered, then per file one line that
//! decodes its Base64 into the quoted name, and another for its ".txt" copy. Ends with a line feed.
QString shareScript(const QString &folder, const QList<SharedFile> &files);

//! The line typed into the session after a share: what was shared into the docs folder of
//! `branch`, that word-processor files have a text copy when `textCopies`, which may be committed
//! (into the assets folder of `slug`) and which must not, and to read them.
QString shareMessage(const QString &branch, const QString &slug, const QList<SharedFile> &files, bool textCopies);

//! Whether a file of this name gets a text copy: docx, doc, rtf, rtfd, odt or wordml, in any
//! letter case.
bool isConvertible(const QString &name);

//! The plain text of a word-processor document, by Debian's converters: pandoc for docx, odt and
//! rtf (for an rtfd folder, its "TXT.rtf"), catdoc for doc; none for other files, wordml, a file
//! that is not there, a converter that cannot start or ends with a non-zero status. Blocks until
//! the converter ends: call it off the main thread.
std::optional<QByteArray> convertDocumentToText(const QString &path);

} // namespace planning
