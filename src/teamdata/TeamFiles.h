#pragma once

#include "foundation/Json.h"
#include "org/FieldView.h"
#include "org/HarnessConfig.h"
#include "org/InvestmentConfig.h"
#include "org/IssueWorkflow.h"
#include "org/LeavePolicy.h"
#include "org/Measurable.h"
#include "org/MetricGoals.h"
#include "org/OrgConfig.h"
#include "org/RecapCadence.h"
#include "org/RepoProject.h"
#include "org/WorkWeek.h"
#include "storage/UserRecords.h"

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

// The team's shared settings and people's dates as JSON files under ".dovrin/" in a harness: their
// paths, their text form (pretty, keys sorted, "/" plain, one final newline), the date form inside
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

//! Team data as read from one harness; an absent member had no file, or one that did not read.
struct HarnessTeamData
{
    std::optional<QList<FieldView>> views;
    std::optional<InvestmentConfig> investments;
    std::optional<IssueWorkflow> workflow;
    std::optional<WorkWeek> workWeek;
    std::optional<LeavePolicy> leave;
    std::optional<TeamExclusions> exclusions;
    std::optional<MetricGoals> goals;
    std::optional<QMap<QString, QString>> authoring;
    std::optional<RecapCadence> recap;
    std::optional<QList<Measurable>> scorecard;
    std::optional<QList<RepoProject>> repoProjects;
    //! Login → dates of every people file that read.
    QMap<QString, PersonDates> people;

    friend bool operator==(const HarnessTeamData &, const HarnessTeamData &) = default;

    //! Every team file of `files` (path → text); other paths are ignored.
    static HarnessTeamData parse(const QMap<QString, QString> &files, const QTimeZone &zone);
    //! `config` with every team-held field replaced by this data (absent: empty or unset); the
    //! harnesses stay the local ones.
    OrgConfig apply(const OrgConfig &config) const;
    //! The team files whose content differs between two settings: path → new text, none to remove
    //! the file. People files never appear.
    static QMap<QString, std::optional<QString>> changedFiles(const OrgConfig &before, const OrgConfig &after,
                                                              const QTimeZone &zone);
    //! Every team file of the settings and people's dates kept on this device, to move them into a
    //! harness; unset working settings are written as their defaults.
    static QMap<QString, QString> files(const OrgConfig &config, const QMap<QString, PersonDates> &people,
                                        const QTimeZone &zone);
};

namespace teamfiles {

inline const QString folder = QStringLiteral(".dovrin/");
inline const QString peopleFolder = QStringLiteral(".dovrin/people/");
inline const QString viewsPath = QStringLiteral(".dovrin/views.json");
inline const QString investmentsPath = QStringLiteral(".dovrin/investments.json");
inline const QString workflowPath = QStringLiteral(".dovrin/workflow.json");
inline const QString workingWeekPath = QStringLiteral(".dovrin/working-week.json");
inline const QString leavePath = QStringLiteral(".dovrin/leave.json");
inline const QString exclusionsPath = QStringLiteral(".dovrin/exclusions.json");
inline const QString goalsPath = QStringLiteral(".dovrin/goals.json");
inline const QString authoringPath = QStringLiteral(".dovrin/authoring.json");
inline const QString recapPath = QStringLiteral(".dovrin/recap.json");
inline const QString scorecardPath = QStringLiteral(".dovrin/scorecard.json");
inline const QString repoProjectsPath = QStringLiteral(".dovrin/repo-projects.json");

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
