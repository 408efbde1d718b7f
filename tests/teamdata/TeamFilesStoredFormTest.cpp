// The team files pinned by the files an earlier build wrote when it moved a full organisation
// settings record (also an earlier build's) into a harness: with every feature's slice registered
// as the features register them, the record reads and is written again byte for byte, moving it
// writes the same files byte for byte, and the files read back lay the same settings over an empty
// record and are written again byte for byte.
#include "teamdata/TeamFiles.h"

#include "support/FeatureSlices.h"
#include "support/QtPrinters.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTimeZone>

namespace {

//! Team file path → the text an earlier build wrote, from data/team-files.
QMap<QString, QString> storedTeamFiles()
{
    QMap<QString, QString> files;
    const QDir folder(QDir(QStringLiteral(DOVRIN_TEST_DATA)).filePath(QStringLiteral("team-files")));
    for (const QString &name : folder.entryList({QStringLiteral("*.json")}, QDir::Files))
        files.insert(teamfiles::folder + name, QString::fromUtf8(testData(QStringLiteral("team-files/") + name)));
    return files;
}

//! The settings as team data holds them: the filters and the slices that travel in files.
OrgConfig teamPart(const OrgConfig &config)
{
    OrgConfig out;
    static_cast<OrgFilters &>(out) = config;
    registeredSlices().copyTeamSlices(config, out);
    return out;
}

} // namespace

TEST(TeamFilesStoredForm, TheRecordReadsAndIsWrittenAgainByteForByte)
{
    const QByteArray stored = testData(QStringLiteral("org-settings.json"));
    ASSERT_FALSE(stored.isEmpty());
    const OrgConfig record = registeredSlices().decode(stored);
    EXPECT_TRUE(record.otherMembers().isEmpty()) << "every key has its slice";
    EXPECT_EQ(registeredSlices().encode(record), stored);
}

TEST(TeamFilesStoredForm, MovingTheRecordWritesTheFilesAnEarlierBuildWrote)
{
    const QMap<QString, QString> stored = storedTeamFiles();
    ASSERT_EQ(stored.size(), 11) << "the exclusions and ten slices' files";
    const OrgConfig record = registeredSlices().decode(testData(QStringLiteral("org-settings.json")));

    const QMap<QString, QString> moved = HarnessTeamData::files(registeredSlices(), record, {}, QTimeZone::utc());
    EXPECT_EQ(moved.keys(), stored.keys());
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        EXPECT_EQ(moved.value(it.key()), it.value()) << it.key().toStdString();
}

TEST(TeamFilesStoredForm, TheFilesReadBackAsTheRecordsSettingsAndAreWrittenAgainByteForByte)
{
    const QMap<QString, QString> stored = storedTeamFiles();
    const OrgConfig record = registeredSlices().decode(testData(QStringLiteral("org-settings.json")));

    const HarnessTeamData data = HarnessTeamData::parse(registeredSlices(), stored, QTimeZone::utc());
    const OrgConfig applied = data.apply(registeredSlices(), OrgConfig{});
    // Every file read, none left at its defaults.
    EXPECT_EQ(applied, teamPart(record));

    // Written again from what was read: the same files, and each changed file's text the same too.
    EXPECT_EQ(HarnessTeamData::files(registeredSlices(), applied, {}, QTimeZone::utc()), stored);
    const QMap<QString, std::optional<QString>> changed
        = HarnessTeamData::changedFiles(registeredSlices(), OrgConfig{}, applied, QTimeZone::utc());
    EXPECT_EQ(changed.keys(), stored.keys());
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        EXPECT_EQ(*it, stored.value(it.key())) << it.key().toStdString();
}
