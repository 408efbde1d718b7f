// A person's dates as the user data store keeps them (the details text of a person's record), and
// the map of every organisation's people that older builds kept in the preferences.
#include "FuzzCheck.h"

#include "storage/UserRecords.h"

#include <algorithm>

namespace {

// Saved as the store saves them (details without absences, one record per absence) and loaded
// back: the same dates, absences earliest first.
void checkStoredAsRecords(const PersonDates &dates)
{
    PersonRecord record(QStringLiteral("org"), QStringLiteral("login"));
    record.details = userrecords::detailsJson(dates);
    for (const Absence &absence : dates.absences)
        record.absences.push_back(AbsenceRecord(absence));
    PersonDates expected = dates;
    std::stable_sort(expected.absences.begin(), expected.absences.end(),
                     [](const Absence &a, const Absence &b) { return a.start < b.start; });
    fuzz::check(userrecords::personDates(record) == expected, "a person's dates change when stored as records",
                json::encode(dates));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    if (const auto dates = fuzz::decodeStored<PersonDates>(input))
        checkStoredAsRecords(*dates);
    fuzz::decodeStored<QMap<QString, QMap<QString, PersonDates>>>(input);
    return 0;
}
