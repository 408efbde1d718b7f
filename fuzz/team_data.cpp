// Team data: the files anyone with push access writes under ".dovrin/" in a harness, and the
// pending edits this computer keeps until they are committed. What reads must write back as the
// same settings, and a merge where one side kept the base must give the other side.
#include "FuzzCheck.h"

#include "support/FeatureSlices.h"
#include "teamdata/TeamDataStore.h"
#include "teamdata/TeamFiles.h"

#include <QTimeZone>

namespace {

const QStringList &teamPaths()
{
    static const QStringList paths = [] {
        QStringList made{teamfiles::exclusionsPath};
        for (const OrgConfigSlices::TeamFile &file : registeredSlices().teamFiles())
            made.append(file.path);
        return made;
    }();
    return paths;
}

void checkFiles(const QMap<QString, QString> &files)
{
    const QTimeZone zone = QTimeZone::utc();
    const HarnessTeamData data = HarnessTeamData::parse(registeredSlices(), files, zone);
    const OrgConfig settings = data.apply(registeredSlices(), OrgConfig());

    // The settings written as team files, as a move into a harness writes them (unset ones as
    // their defaults), read back the same from then on.
    const HarnessTeamData moved = HarnessTeamData::parse(registeredSlices(), HarnessTeamData::files(registeredSlices(), settings, data.people, zone), zone);
    fuzz::check(moved.people == data.people, "people's dates written to team files read back as others");
    const OrgConfig movedSettings = moved.apply(registeredSlices(), OrgConfig());
    const HarnessTeamData again = HarnessTeamData::parse(registeredSlices(), HarnessTeamData::files(registeredSlices(), movedSettings, moved.people, zone), zone);
    fuzz::check(again.apply(registeredSlices(), OrgConfig()) == movedSettings, "team files written from settings read back as others");

    // What a change of settings writes, laid over the same harness, gives those settings.
    QMap<QString, QString> changed = files;
    for (const auto &[path, text] : HarnessTeamData::changedFiles(registeredSlices(), OrgConfig(), settings, zone).asKeyValueRange()) {
        if (text)
            changed.insert(path, *text);
        else
            changed.remove(path);
    }
    fuzz::check(HarnessTeamData::parse(registeredSlices(), changed, zone).apply(registeredSlices(), OrgConfig()) == settings,
                "the files of a change read back as other settings");

    for (const QString &text : files) {
        const QString normal = teamfiles::normalised(text);
        fuzz::check(teamfiles::normalised(normal) == normal, "a normalised text normalises to another", text.toUtf8());
        if (const auto dates = teamfiles::readPerson(text, zone)) {
            const auto written = teamfiles::personText(*dates, zone);
            fuzz::check(written.has_value(), "a person's dates that read cannot be written", text.toUtf8());
            fuzz::check(teamfiles::readPerson(*written, zone) == dates, "a person's dates read back as others",
                        written->toUtf8());
        }
    }
}

// A side that kept the base yields to the other.
void checkMerge(const std::optional<QString> &base, const std::optional<QString> &changed)
{
    for (const auto &merged : {teamfiles::mergeText(base, changed, base), teamfiles::mergeText(base, base, changed)}) {
        if (merged)
            fuzz::check(changed && *merged == teamfiles::normalised(*changed), "a merge that did not take the changed side",
                        merged->toUtf8());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    if (const auto pending = fuzz::decodeStored<PendingTeamFiles>(input)) {
        QMap<QString, QString> files;
        for (const auto &[path, edit] : pending->asKeyValueRange()) {
            checkMerge(edit.base, edit.ours);
            if (edit.ours)
                files.insert(path, *edit.ours);
        }
        checkFiles(files);
        return 0;
    }
    // A file's text under every team file's path, and as a person's dates.
    const QString text = QString::fromUtf8(input);
    QMap<QString, QString> files;
    for (const QString &path : teamPaths())
        files.insert(path, text);
    files.insert(*teamfiles::personPath(QStringLiteral("someone")), text);
    checkFiles(files);
    checkMerge(std::nullopt, text);
    return 0;
}
