// The remembered organisation list, as kept in the preferences.
#include "FuzzCheck.h"

#include "org/OrgRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::decodeStored<QList<Organisation>>(fuzz::bytes(data, size));
    return 0;
}
