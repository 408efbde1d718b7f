// An organisation's settings as the user data store keeps them, and the map of every
// organisation's settings that older builds kept in the preferences (each moved as its own text).
// Read through the slices the application registers, keys nobody owns kept as they came.
#include "FuzzCheck.h"

#include "org/OrgConfig.h"
#include "org/OrgConfigSlices.h"
#include "support/FeatureSlices.h"

namespace {

void decodeSettings(const QByteArray &input)
{
    const OrgConfigSlices &slices = registeredSlices();
    OrgConfig config;
    try {
        config = slices.decode(input);
    } catch (const json::DecodeError &) {
        return;
    }
    const QByteArray written = slices.encode(config);
    OrgConfig again;
    try {
        again = slices.decode(written);
    } catch (const json::DecodeError &error) {
        fuzz::fail("what was written does not read back", error.message().toUtf8() + "\n" + written);
    }
    fuzz::check(again == config, "what was written reads back as another value", written);
    fuzz::check(slices.encode(again) == written, "what was read back is written differently", written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    decodeSettings(input);
    if (const auto moved = fuzz::decodeStored<QMap<QString, json::RawJson>>(input)) {
        for (const json::RawJson &config : *moved)
            decodeSettings(config.text);
    }
    return 0;
}
