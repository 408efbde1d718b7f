// Team files: the date form (a day at local midnight, any other instant in UTC), the text form,
// reading files into team data (a file that does not read is left out), laying it over the
// settings, the files a change of settings touches, the files of a move, and the three-way merge,
// including arrays of texts merged as sets.
#include "teamdata/TeamFiles.h"

#include "support/FeatureSlices.h"

#include "foundation/Dates.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A zone away from UTC, one hour ahead in winter and two in summer, so that mixing up local time
// and UTC changes the expected texts.
const QTimeZone berlin("Europe/Berlin");

// Gives nothing for text that is not JSON and for a bare value such as 3, because only an object
// or an array is taken over from the document. The merge test compares through this, so spacing
// and the order of members do not count there.
std::optional<QJsonValue> json(const char *text)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text));
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    return std::nullopt;
}

// Checks writing and reading against each other, with the zone passed in each time because a day
// has no instant of its own.
TEST(TeamFilesTest, DaysAtLocalMidnightAreWrittenAsDaysAndOtherInstantsInUtc)
{
    // This instant is 2024-02-29T23:00:00Z, so writing it in UTC would show the day before. The
    // day form keeps the date that was meant.
    const QDateTime midnight = dates::startOfDay(QDate(2024, 3, 1), berlin);
    EXPECT_EQ(teamfiles::dateText(midnight, berlin), u"2024-03-01"_qs);
    const QDateTime morning(QDate(2024, 3, 1), QTime(9, 30), berlin);
    // 09:30 in Berlin on 1 March is one hour ahead of UTC, hence 08:30.
    EXPECT_EQ(teamfiles::dateText(morning, berlin), u"2024-03-01T08:30:00Z"_qs);
    EXPECT_EQ(teamfiles::readDate(u"2024-03-01"_qs, berlin), midnight) << "a day is its start where it is read";
    // The same text read in UTC is a different instant, one hour later than Berlin's midnight.
    EXPECT_EQ(teamfiles::readDate(u"2024-03-01"_qs, QTimeZone::utc()), dates::startOfDay(QDate(2024, 3, 1), QTimeZone::utc()));
    EXPECT_EQ(teamfiles::readDate(u"2024-03-01T08:30:00Z"_qs, berlin), morning);
    EXPECT_FALSE(teamfiles::readDate(u"2024-3-1"_qs, berlin)) << "neither a day nor an instant";
}

// One fixed form for each value means that the same content gives the same text, so texts can be
// compared directly to find out whether a file changed.
TEST(TeamFilesTest, TextsArePrettySortedWithPlainSlashesAndOneFinalNewline)
{
    // The members are given out of order, and with empty, fractional and null values, to show the
    // sorting and that none of them is dropped.
    const auto value = json(R"({"repos":["acme/api"],"a":{},"b":[],"n":1.5,"t":true,"z":null})");
    ASSERT_TRUE(value);
    EXPECT_EQ(teamfiles::text(*value),
              u"{\n  \"a\" : {},\n  \"b\" : [],\n  \"n\" : 1.5,\n  \"repos\" : [\n    \"acme/api\"\n  ],\n"
              "  \"t\" : true,\n  \"z\" : null\n}\n"_qs);
    // A bare number gets no text: the form is for objects and arrays.
    EXPECT_FALSE(teamfiles::text(QJsonValue(3)));
    EXPECT_EQ(teamfiles::normalised(u"[1,2]"_qs), u"[\n  1,\n  2\n]\n"_qs);
    // Text that does not parse comes back untouched instead of being lost.
    EXPECT_EQ(teamfiles::normalised(u"not json"_qs), u"not json"_qs);
}

// Covers the three outcomes: no filters give no text at all, a review set alone still writes the
// other three sets as empty arrays, and an empty review set leaves its key out.
TEST(TeamFilesTest, ExclusionsTextsSortEachSetAndLeaveAnEmptyReviewSetOut)
{
    EXPECT_FALSE(teamfiles::exclusionsText(OrgFilters{}));
    OrgFilters onlyReview;
    onlyReview.reposWithoutReview = NameSet{u"acme/web"_qs, u"acme/api"_qs};
    EXPECT_EQ(teamfiles::exclusionsText(onlyReview),
              u"{\n  \"includedPeople\" : [],\n  \"people\" : [],\n  \"repos\" : [],\n  \"reposWithoutReview\" : [\n"
              "    \"acme/api\",\n    \"acme/web\"\n  ]\n}\n"_qs);
    OrgFilters repos;
    // Given in reverse order, so the order checked below has to come from the writing.
    repos.excludedRepos = NameSet{u"acme/b"_qs, u"acme/a"_qs};
    const std::optional<QString> text = teamfiles::exclusionsText(repos);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->contains(u"reposWithoutReview"_qs));
    EXPECT_LT(text->indexOf(u"acme/a"_qs), text->indexOf(u"acme/b"_qs));
}

// Goes from file texts to team data and on to the applied settings, so it shows both what a faulty
// file does to the parsed data and what that means for an organisation's local settings.
TEST(TeamFilesTest, ParseReadsTheKnownFilesAndLeavesOutWhatDoesNotRead)
{
    // Beside readable goals and one readable person stand three kinds of trouble: known files with
    // a missing key, a badly written date or a number given as text ("25"), a person's file one
    // folder too deep, and paths that belong to no slice.
    const QMap<QString, QString> files{
        {teamfiles::exclusionsPath, u"{\"repos\": [\"acme/old\"], \"people\": []}"_qs}, // no "includedPeople"
        {u".dovrin/goals.json"_qs, u"{\"org\": {\"cycleTimeHours\": 48}, \"teams\": {}}"_qs},
        {u".dovrin/recap.json"_qs, u"{\"days\": 7, \"anchor\": \"2024-3-1\"}"_qs},
        {*teamfiles::personPath(u"mara"_qs), u"{\"absences\": [], \"startDate\": \"2024-03-01\"}"_qs},
        {u".dovrin/people/team/lead.json"_qs, u"{\"absences\": []}"_qs},
        {*teamfiles::personPath(u"broken"_qs), u"{\"absences\": [], \"startDate\": \"soon\"}"_qs},
        {u".dovrin/people.json"_qs, u"{\"absences\": []}"_qs},
        {u".dovrin/notes.json"_qs, u"{}"_qs},
        {u".dovrin/leave.json"_qs, u"{\"yearStartMonth\": 4, \"allowance\": \"25\", \"proRataPartTime\": true}"_qs},
    };
    const HarnessTeamData data = HarnessTeamData::parse(registeredSlices(), files, berlin);
    // A file that does not read keeps its slice at its defaults (or leaves its person out), and is
    // named with why, so that nothing is written over it unasked.
    EXPECT_FALSE(data.slices.get<LeaveSettings>().leave);
    // The keys come sorted by path. The nested person's file, people.json and notes.json are not
    // listed: a path that is not recognised is passed over, and is not reported as a file that
    // failed to read.
    EXPECT_EQ(data.unreadable.keys(), (QStringList{teamfiles::exclusionsPath, u".dovrin/leave.json"_qs,
                                                   *teamfiles::personPath(u"broken"_qs), u".dovrin/recap.json"_qs}));
    EXPECT_FALSE(data.unreadable.value(u".dovrin/leave.json"_qs).isEmpty());
    EXPECT_EQ(data.unreadable.value(u".dovrin/recap.json"_qs), u"a date in it is not written as team files write dates"_qs);
    EXPECT_FALSE(data.exclusions) << "an exclusions file without includedPeople does not read";
    ASSERT_TRUE(data.slices.get<GoalSettings>().goals);
    EXPECT_FALSE(data.slices.get<RecapSettings>().recap) << "2024-3-1 is not a date of a team file";
    EXPECT_EQ(data.people.keys(), QStringList{u"mara"_qs}) << "a file in a folder below names no login";
    EXPECT_EQ(data.people.value(u"mara"_qs).startDate, dates::startOfDay(QDate(2024, 3, 1), berlin));

    // Local settings that differ from the team data in three ways: an exclusion whose team file
    // did not read, a view with no team file at all, and the harness choice, which does not travel
    // in files.
    OrgConfig local;
    local.excludedRepos = NameSet{u"acme/local"_qs};
    local.set(FieldViewSettings{{FieldView{}}});
    local.set(HarnessSettings{HarnessConfig{u"acme/harness"_qs, std::nullopt, std::nullopt, {}}, {}});
    const OrgConfig applied = data.apply(registeredSlices(), local);
    EXPECT_TRUE(applied.excludedRepos.isEmpty()) << "team data wins, also where it has no file";
    EXPECT_TRUE(applied.get<FieldViewSettings>().fieldViews.isEmpty());
    EXPECT_EQ(applied.get<GoalSettings>().goals, data.slices.get<GoalSettings>().goals);
    EXPECT_EQ(applied.get<HarnessSettings>(), local.get<HarnessSettings>()) << "the harnesses stay local";
}

// A login becomes a file name in the harness only when it is a safe one: a hostile login neither
// leads a person's file elsewhere in the repository nor is read from a path that is not its own.
TEST(TeamFilesTest, OnlySafeLoginsNameAPersonsFile)
{
    // The refused logins would climb out of the folder, add a folder level, be empty, hide a
    // right-to-left override character (U+202E), or run to 101 characters. Dots, dashes and
    // underscores inside a name are fine, as "mara-k_2.dev" shows.
    const struct
    {
        QString login;
        bool safe;
    } logins[] = {
        {u"mara"_qs, true},         {u"mara-k_2.dev"_qs, true}, {u"../goals"_qs, false},
        {u"team/lead"_qs, false},   {u".."_qs, false},          {QString(), false},
        {u"m\u202Eara"_qs, false}, {QString(101, u'a'), false},
    };
    // The dates must not be empty: a person without any is skipped when files are written, and a
    // refused login could then not be told from an empty one.
    PersonDates dates;
    dates.startDate = dates::startOfDay(QDate(2024, 3, 1), berlin);
    for (const auto &c : logins) {
        SCOPED_TRACE(c.login.toStdString());
        const std::optional<QString> path = teamfiles::personPath(c.login);
        EXPECT_EQ(path.has_value(), c.safe);
        if (path) {
            EXPECT_EQ(*path, u".dovrin/people/"_qs + c.login + u".json"_qs);
            EXPECT_EQ(teamfiles::personLogin(*path), c.login);
        }
        // The path is put together by hand here, so reading is tested for the unsafe logins too,
        // for which personPath() gives no path.
        EXPECT_EQ(teamfiles::personLogin(u".dovrin/people/"_qs + c.login + u".json"_qs).has_value(), c.safe);
        const QMap<QString, QString> written = HarnessTeamData::files(registeredSlices(), OrgConfig{}, {{c.login, dates}}, berlin);
        // Looks at every written file, not just the expected one, so that an unsafe login cannot
        // land under the people folder in some altered spelling either.
        for (const QString &file : written.keys())
            EXPECT_TRUE(!file.startsWith(teamfiles::peopleFolder) || c.safe) << file.toStdString();
        EXPECT_EQ(written.contains(u".dovrin/people/"_qs + c.login + u".json"_qs), c.safe);
    }
}

// Uses both date forms in one record, and compares the whole record after reading, including the
// random id, the kind, the note and the approval.
TEST(TeamFilesTest, APersonsDatesReadBackAsTheyWereWritten)
{
    PersonDates dates;
    dates.startDate = dates::startOfDay(QDate(2024, 3, 1), berlin);
    Absence absence;
    absence.id = QUuid::createUuid();
    absence.kind = Absence::Kind::Sick;
    absence.start = dates::startOfDay(QDate(2024, 5, 6), berlin);
    // Not a midnight, so it is written as an instant. Berlin is two hours ahead of UTC in May,
    // which makes 13:00 into 11:00Z.
    absence.end = QDateTime(QDate(2024, 5, 7), QTime(13, 0), berlin);
    absence.note = u"flu"_qs;
    absence.approval = Absence::Approval::Requested;
    dates.absences = {absence};
    const std::optional<QString> text = teamfiles::personText(dates, berlin);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(u"\"startDate\" : \"2024-03-01\""_qs)) << text->toStdString();
    EXPECT_TRUE(text->contains(u"\"end\" : \"2024-05-07T11:00:00Z\""_qs)) << text->toStdString();
    EXPECT_EQ(teamfiles::readPerson(*text, berlin), dates);
}

// In the result an entry with a text means write that file, an entry without a value means remove
// it, and a file that is not named stays as it is.
TEST(TeamFilesTest, AChangeOfOneSettingTouchesOneFile)
{
    OrgConfig before;
    before.set(FieldViewSettings{{FieldView{}}});
    OrgConfig after = before;
    // From one view to none: the slice has nothing left to store, so its file goes.
    after.set(FieldViewSettings{});
    EXPECT_EQ(HarnessTeamData::changedFiles(registeredSlices(), before, after, berlin),
              (QMap<QString, std::optional<QString>>{{u".dovrin/views.json"_qs, std::nullopt}}))
        << "emptied views remove the file";

    OrgConfig scored = before;
    // An empty list that is set differs from a scorecard that was never set: it has a file of its
    // own, holding an empty array.
    scored.set(ScorecardSettings{QList<Measurable>{}});
    EXPECT_EQ(HarnessTeamData::changedFiles(registeredSlices(), before, scored, berlin),
              (QMap<QString, std::optional<QString>>{{u".dovrin/scorecard.json"_qs, u"[]\n"_qs}}));

    OrgConfig excluded = before;
    excluded.excludedAuthors.insert(u"bot"_qs);
    const auto changes = HarnessTeamData::changedFiles(registeredSlices(), before, excluded, berlin);
    EXPECT_EQ(changes.keys(), QStringList{teamfiles::exclusionsPath});
    EXPECT_EQ(changes.value(teamfiles::exclusionsPath), teamfiles::exclusionsText(excluded));
    EXPECT_TRUE(HarnessTeamData::changedFiles(registeredSlices(), before, before, berlin).isEmpty());
}

// Unlike a change, a move has no earlier state to compare with, so some slices write their
// defaults even for an empty record, while goals, views and exclusions give no file.
TEST(TeamFilesTest, TheFilesOfAMoveWriteDefaultsAndSkipWhatIsEmpty)
{
    PersonDates mara;
    mara.allowance = 20;
    const QMap<QString, QString> files = HarnessTeamData::files(
        registeredSlices(), OrgConfig{}, {{u"mara"_qs, mara}, {u"nobody"_qs, PersonDates{}}}, berlin);
    // The person without any content is missing here, and the paths are in sorted order.
    EXPECT_EQ(files.keys(), (QStringList{u".dovrin/investments.json"_qs, u".dovrin/leave.json"_qs, *teamfiles::personPath(u"mara"_qs),
                                         u".dovrin/workflow.json"_qs, u".dovrin/working-week.json"_qs}));
    // Reading the files back shows that the defaults are really spelled out in them, such as an
    // allowance of 25 days.
    const HarnessTeamData read = HarnessTeamData::parse(registeredSlices(), files, berlin);
    EXPECT_EQ(read.slices.get<WorkWeekSettings>().workWeek, WorkWeek{}) << "Monday to Friday, 9 to 17";
    ASSERT_TRUE(read.slices.get<LeaveSettings>().leave);
    EXPECT_EQ(read.slices.get<LeaveSettings>().leave->allowance, 25.0);
    EXPECT_EQ(read.slices.get<IssueWorkflowSettings>().issueWorkflow, IssueWorkflow{});
    EXPECT_EQ(read.people.value(u"mara"_qs).allowance, 20);
}

// One merge as JSON texts. A null base, ours or theirs stands for a side that has no such file,
// and a null result for a file that is to be absent afterwards.
struct MergeCase
{
    const char *name;
    const char *base;
    const char *ours;
    const char *theirs;
    const char *merged; // nullptr: no file
};

// Carries no state; it exists to give the test its parameter type.
class TeamMergeTest : public testing::TestWithParam<MergeCase>
{
};

// Checks the merged content and its form separately, since a merge may be right in content and
// still not be written as team files are.
TEST_P(TeamMergeTest, MergesThreeVersions)
{
    const MergeCase &c = GetParam();
    // Keeps a missing file apart from an unreadable one: null becomes no text, while "oops" is
    // passed on as it stands.
    const auto text = [](const char *t) { return t ? std::optional(QString::fromUtf8(t)) : std::nullopt; };
    const std::optional<QString> merged = teamfiles::mergeText(text(c.base), text(c.ours), text(c.theirs));
    if (!c.merged) {
        EXPECT_FALSE(merged) << merged.value_or(QString()).toStdString();
        return;
    }
    ASSERT_TRUE(merged);
    EXPECT_EQ(json(merged->toUtf8().constData()), json(c.merged)) << merged->toStdString();
    // Normalising must change nothing, so the merged text can be written to the harness directly.
    EXPECT_EQ(*merged, teamfiles::normalised(*merged)) << "in the team files' form";
}

// In the case of texts removed on either side, ours drops "a" and adds "d", theirs drops "b" and
// adds "e"; "c" is left from the base, giving c, d, e. An element without an id makes the array
// impossible to match up, so ours is taken whole and "y" from theirs is not. With the unreadable
// base there is no common version to tell who changed "a", and ours wins with 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TeamMergeTest,
    testing::Values(
        MergeCase{"MembersOfBothSides", R"({"a":1,"b":1})", R"({"a":2,"b":1})", R"({"a":1,"b":3})", R"({"a":2,"b":3})"},
        MergeCase{"BothChangedOursWins", R"({"a":1})", R"({"a":2})", R"({"a":3})", R"({"a":2})"},
        MergeCase{"RemovedHereStaysRemoved", R"([{"id":"x","v":1},{"id":"y","v":1}])", R"([{"id":"y","v":1}])",
                  R"([{"id":"x","v":1},{"id":"y","v":1},{"id":"z","v":1}])", R"([{"id":"y","v":1},{"id":"z","v":1}])"},
        MergeCase{"ElementsMergeById", R"([{"id":"x","a":1,"b":1}])", R"([{"id":"x","a":2,"b":1}])",
                  R"([{"id":"x","a":1,"b":3}])", R"([{"id":"x","a":2,"b":3}])"},
        MergeCase{"AnElementWithoutIdKeepsOurs", R"([{"id":"x"}])", R"([{"id":"x"},{"v":1}])", R"([{"id":"x"},{"id":"y"}])",
                  R"([{"id":"x"},{"v":1}])"},
        MergeCase{"TextsAddedOnBothSidesStay", R"({"repos":["acme/old"]})", R"({"repos":["acme/api","acme/old"]})",
                  R"({"repos":["acme/old","acme/web"]})", R"({"repos":["acme/api","acme/old","acme/web"]})"},
        MergeCase{"TextsRemovedOnEitherSideGo", R"(["a","b","c"])", R"(["b","c","d"])", R"(["a","c","e"])",
                  R"(["c","d","e"])"},
        MergeCase{"TextsAddedToANewFileOnBothSides", nullptr, R"(["a"])", R"(["b"])", R"(["a","b"])"},
        MergeCase{"RemovedHereUnchangedThere", R"({"a":1})", nullptr, R"({"a":1})", nullptr},
        MergeCase{"NotJsonCountsAsNoFile", "oops", R"({"a":1})", R"({"a":2})", R"({"a":1})"}),
    [](const testing::TestParamInfo<MergeCase> &param) { return std::string(param.param.name); });

} // namespace
