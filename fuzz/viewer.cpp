// The signed-in user, as kept in the preferences.
#include "FuzzCheck.h"

#include "github/Viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::decodeStored<Viewer>(fuzz::bytes(data, size));
    return 0;
}
