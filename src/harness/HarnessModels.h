#pragma once

#include "foundation/Json.h"
#include "harness/HarnessConfig.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <array>
#include <optional>
#include <span>

// --- Kinds ---------------------------------------------------------------------------------------

inline constexpr json::EnumName<HarnessKind> harnessKindNames[] = {
    {HarnessKind::plans, "Plans"},       {HarnessKind::requirements, "Requirements"},
    {HarnessKind::findings, "Findings"}, {HarnessKind::skills, "Skills"},
    {HarnessKind::prompts, "Prompts"},
};
//! A kind is stored as its title, exactly as written here.
inline std::span<const json::EnumName<HarnessKind>> enumNames(HarnessKind) { return harnessKindNames; }

namespace harness {

//! Every kind, in the order lists of kinds are shown.
inline constexpr std::array allKinds{HarnessKind::plans, HarnessKind::requirements, HarnessKind::findings,
                                     HarnessKind::skills, HarnessKind::prompts};

//! "Plans", "Requirements", …: the title shown and stored.
QString kindTitle(HarnessKind kind);

//! Whether `harness` serves the code repository `fullName` ("owner/name"): one of its `repos`
//! equals the full name or its last part, letter case aside.
bool serves(const HarnessConfig &harness, const QString &fullName);

} // namespace harness

// --- Records -------------------------------------------------------------------------------------

//! An issue a harness document names: by repository and number, or by number alone (a PRD
//! number), which stands for the index's primary repository.
struct HarnessReference
{
    std::optional<QString> repo;
    qint64 number = 0;
    //! What the document is about, rather than an issue it mentions.
    bool isSubject = false;

    friend bool operator==(const HarnessReference &, const HarnessReference &) = default;
    static constexpr auto fields = std::tuple{json::optional("repo", &HarnessReference::repo),
                                              json::field("number", &HarnessReference::number),
                                              json::field("isSubject", &HarnessReference::isSubject)};
};

//! One Markdown document of a harness, parsed.
struct HarnessDocument
{
    QString path;
    QString sha;
    HarnessKind kind = HarnessKind::plans;
    QString title;
    //! The whole file, front matter included.
    QString text;
    std::optional<QString> module;
    //! The start of the day (UTC) a file or folder name of the path begins with.
    std::optional<QDateTime> date;
    std::optional<QString> status;
    std::optional<QString> summary;
    std::optional<QStringList> domains;
    std::optional<QStringList> touches;
    std::optional<bool> hasFrontMatter;
    std::optional<QString> requirement;
    std::optional<QString> branch;
    std::optional<QString> owner;
    std::optional<QStringList> dependsOn;
    std::optional<QMap<QString, QStringList>> frontMatter;
    qint64 tasks = 0;
    qint64 tasksDone = 0;
    //! One per repository and number, ordered by repository text, then number.
    QList<HarnessReference> references;

    friend bool operator==(const HarnessDocument &, const HarnessDocument &) = default;
    static constexpr auto fields = std::tuple{
        json::field("path", &HarnessDocument::path),
        json::field("sha", &HarnessDocument::sha),
        json::field("kind", &HarnessDocument::kind),
        json::field("title", &HarnessDocument::title),
        json::field("text", &HarnessDocument::text),
        json::optional("module", &HarnessDocument::module),
        json::optional("date", &HarnessDocument::date),
        json::optional("status", &HarnessDocument::status),
        json::optional("summary", &HarnessDocument::summary),
        json::optional("domains", &HarnessDocument::domains),
        json::optional("touches", &HarnessDocument::touches),
        json::optional("hasFrontMatter", &HarnessDocument::hasFrontMatter),
        json::optional("requirement", &HarnessDocument::requirement),
        json::optional("branch", &HarnessDocument::branch),
        json::optional("owner", &HarnessDocument::owner),
        json::optional("dependsOn", &HarnessDocument::dependsOn),
        json::optional("frontMatter", &HarnessDocument::frontMatter),
        json::field("tasks", &HarnessDocument::tasks),
        json::field("tasksDone", &HarnessDocument::tasksDone),
        json::field("references", &HarnessDocument::references)};

    //! The status as a label ("Done", "In progress", …), cut to 30 characters and "..." when long.
    std::optional<QString> statusLabel() const;
    //! The label up to its first ".", ",", ";", ":" or "(", cut to 15 characters and "..." when long.
    std::optional<QString> shortStatus() const;
    QList<HarnessReference> subjectReferences() const;
    //! The file name of the path.
    QString lastPathComponent() const;
    //! The Markdown body without its front matter and without a first heading repeating the title.
    QString body() const;
    //! The body with issue references as links of the "dovrin-issue" scheme, code fences untouched.
    QString linkedBody(const std::optional<QString> &defaultRepository) const;
};

//! A team-data file of a harness (".dovrin/…json").
struct HarnessDataFile
{
    QString path;
    QString sha;
    QString text;

    friend bool operator==(const HarnessDataFile &, const HarnessDataFile &) = default;
    static constexpr auto fields = std::tuple{json::field("path", &HarnessDataFile::path),
                                              json::field("sha", &HarnessDataFile::sha),
                                              json::field("text", &HarnessDataFile::text)};
};

//! A document naming an issue.
struct HarnessMatch
{
    HarnessDocument document;
    bool isSubject = false;

    friend bool operator==(const HarnessMatch &, const HarnessMatch &) = default;
};

//! What was read from one branch of one harness repository; cached as this record's JSON.
struct HarnessIndex
{
    //! The document parsing that made `documents`; an index of another version is parsed again.
    static constexpr qint64 currentParserVersion = 6;

    std::optional<qint64> parserVersion;
    QString repo;
    //! The branch the configuration asked for; none for the default branch.
    std::optional<QString> requestedBranch;
    QString branch;
    QString commit;
    QDateTime fetchedAt;
    //! By path, ascending.
    QList<HarnessDocument> documents;
    std::optional<QList<HarnessDataFile>> dataFiles;

    static constexpr auto fields = std::tuple{json::optional("parserVersion", &HarnessIndex::parserVersion),
                                              json::field("repo", &HarnessIndex::repo),
                                              json::optional("requestedBranch", &HarnessIndex::requestedBranch),
                                              json::field("branch", &HarnessIndex::branch),
                                              json::field("commit", &HarnessIndex::commit),
                                              json::field("fetchedAt", &HarnessIndex::fetchedAt),
                                              json::field("documents", &HarnessIndex::documents),
                                              json::optional("dataFiles", &HarnessIndex::dataFiles)};

    //! Whether `other` holds the same documents and files from the same commit and branch, however
    //! long ago either was fetched.
    bool sameContent(const HarnessIndex &other) const;
    QList<HarnessDocument> documentsOfKind(HarnessKind kind) const;
    const HarnessDocument *documentAtPath(const QString &path) const;
    //! The code repository the documents' references name most often (ties: the first in text
    //! order). Scans every reference: callers that ask often use HarnessLookups.
    std::optional<QString> primaryRepository() const;
    //! The documents naming issue `number` of `repository`: subject matches first, then by path.
    QList<HarnessMatch> matches(const QString &repository, qint64 number) const;
    //! The document on GitHub's web site: "<web>/<repo>/blob/<branch>/<path>" ("HEAD" for a
    //! document of another harness in a combined index).
    std::optional<QUrl> documentURL(const HarnessDocument &document, const QUrl &webRoot) const;
    //! This index with the documents of `others` after its own, their paths qualified
    //! ("owner/name:path"); this index's data files only.
    HarnessIndex merged(const QList<HarnessIndex> &others) const;
};

//! The repository and the plain path of a path that may be qualified ("acme/harness:plans/a.md").
struct HarnessPath
{
    std::optional<QString> repo;
    QString path;
};
HarnessPath splitHarnessPath(const QString &path);
