// An organisation's settings as the user data store keeps them, and the map of every
// organisation's settings that older builds kept in the preferences (each moved as its own text).
#include "FuzzCheck.h"

#include "org/OrgConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::decodeStored<OrgConfig>(input);
    if (const auto moved = fuzz::decodeStored<QMap<QString, json::RawJson>>(input)) {
        for (const json::RawJson &config : *moved)
            fuzz::decodeStored<OrgConfig>(config.text);
    }
    return 0;
}
