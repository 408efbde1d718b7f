#pragma once

#include "foundation/Json.h"
#include "org/OrgConfig.h"
#include "org/OrgConfigSlices.h"
#include "storage/UserRecords.h"

#include <QHash>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// The team's shared settings and people's dates as JSON files under ".dovrin/" in a harness: the
// paths of the filters' and the people's files (each slice's file is in its registration, see
// OrgConfigSlices), their text form (pretty, keys sorted, "/" plain, one final newline), the date form inside
// them (a day at local midnight as "YYYY-MM-DD", any other instant as ISO 8601 in UTC), reading
// them into one value, laying that over an organisation's settings, the files a change of settings
// touches, and the three-way merge of one file. Pure functions over values; a "zone" is the
// calendar days are written and read in (the user's own).

//! The content of ".dovrin/exclusions.json".
struct TeamExclusions
{
    QStringList repos;
    QStringList people;
    QStringList includedPeople;
    std::optional<QStringList> reposWithoutReview;

    friend bool operator==(const TeamExclusions &, const TeamExclusions &) = default;

    static constexpr auto fields = std::tuple{json::field("repos", &TeamExclusions::repos),
                                              json::field("people", &TeamExclusions::people),
                                              json::field("includedPeople", &TeamExclusions::includedPeople),
                                              json::optional("reposWithoutReview", &TeamExclusions::reposWithoutReview)};
};

//! Team data as read from one harness.
struct HarnessTeamData
{
    //! The slices whose files read, as their files hold them; a slice without a file, or whose
    //! file did not read, has its defaults.
    OrgConfig slices;
    //! None: no exclusions file, or one that did not read.
    std::optional<TeamExclusions> exclusions;
    //! Login → dates of every people file that read.
    QMap<QString, PersonDates> people;
    //! Path → why a slice's file did not read, for the settings that would show its values.
    QMap<QString, QString> unreadable;

    friend bool operator==(const HarnessTeamData &, const HarnessTeamData &) = default;

    //! Every team file of `files` (path → text) that the filters, the people or a registered slice
    //! travel in; other paths are ignored.
    static HarnessTeamData parse(const OrgConfigSlices &registered, const QMap<QString, QString> &files,
                                 const QTimeZone &zone);
    //! The same, with the people files whose text is as in `earlierFiles` taken from `earlier`
    //! (parsed from them in the same zone) rather than read again.
    static HarnessTeamData parse(const OrgConfigSlices &registered, const QMap<QString, QString> &files,
                                 const QTimeZone &zone, const QMap<QString, QString> &earlierFiles,
                                 const HarnessTeamData &earlier);
    //! `config` with the filters and every slice that travels in a file replaced by this data; the
    //! slices that stay on this device (the harnesses) stay the local ones.
    OrgConfig apply(const OrgConfigSlices &registered, const OrgConfig &config) const;
    //! The team files whose content differs between two settings: path → new text, none to remove
    //! the file. People files never appear.
    static QMap<QString, std::optional<QString>> changedFiles(const OrgConfigSlices &registered, const OrgConfig &before,
                                                              const OrgConfig &after, const QTimeZone &zone);
    //! Every team file of the settings and people's dates kept on this device, to move them into a
    //! harness; a slice left at its defaults writes its seed, if it has one.
    static QMap<QString, QString> files(const OrgConfigSlices &registered, const OrgConfig &config,
                                        const QMap<QString, PersonDates> &people, const QTimeZone &zone);
};

namespace teamfiles {

inline const QString folder = QStringLiteral(".dovrin/");
inline const QString peopleFolder = QStringLiteral(".dovrin/people/");
inline const QString exclusionsPath = QStringLiteral(".dovrin/exclusions.json");

//! What a change of each file is called in change lines and commit messages, path → label: the
//! exclusions' and each registered slice's.
QHash<QString, QString> fileLabels(const OrgConfigSlices &registered);

//! ".dovrin/people/<login>.json"; none for a login that is no safe file name (files::safeFileName).
std::optional<QString> personPath(const QString &login);
//! The login of a people file's path; none for any other path, and for a name that is no safe file
//! name (a file in a folder below, "..").
std::optional<QString> personLogin(const QString &path);

//! A date as team files write it: "2024-03-01" at the start of its day in `zone`, else
//! "2024-03-01T09:30:00Z".
QString dateText(const QDateTime &instant, const QTimeZone &zone);
//! A date of a team file: a ten-character day read as its start in `zone`, else ISO 8601.
std::optional<QDateTime> readDate(const QString &text, const QTimeZone &zone);

//! A JSON object or array in the team files' text form; none for any other value.
std::optional<QString> text(const QJsonValue &value);
//! The text of a person's dates.
std::optional<QString> personText(const PersonDates &dates, const QTimeZone &zone);
//! The person's dates of a people file's text; none when it does not read.
std::optional<PersonDates> readPerson(const QString &text, const QTimeZone &zone);
//! The exclusions file of the settings' four sets; none when all are empty.
std::optional<QString> exclusionsText(const OrgFilters &filters);
//! The file's text again in the team files' form, so texts written elsewhere compare by content;
//! the text as it was when it is not a JSON object or array.
QString normalised(const QString &text);
//! Whether two versions of the file at `path` say the same: both absent, or both read as the same
//! JSON value (a people file as the same dates), however each is laid out. A change between two
//! such texts is no change.
bool sameContent(const QString &path, const std::optional<QString> &a, const std::optional<QString> &b,
                 const QTimeZone &zone);

//! Three versions of one JSON value merged (see mergeText); absent is none.
std::optional<QJsonValue> mergeValue(const std::optional<QJsonValue> &base, const std::optional<QJsonValue> &ours,
                                     const std::optional<QJsonValue> &theirs);
//! Merges a file the harness changed since a local edit began: a side that kept the base yields
//! to the other, objects merge member by member, arrays of objects with ids element by element,
//! arrays of texts as sets (what either side added stays, what either removed goes), and where
//! both changed one value differently the local edit wins. A text that is not JSON counts as no
//! file; none: the file should not exist.
std::optional<QString> mergeText(const std::optional<QString> &base, const std::optional<QString> &ours,
                                 const std::optional<QString> &theirs);

} // namespace teamfiles
