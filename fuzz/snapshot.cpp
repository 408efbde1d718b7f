// An organisation's cached snapshot, read as the organisation store reads its file at start-up.
#include "FuzzCheck.h"

#include "org/OrgRecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    // The store gives the parser room behind the bytes; that path reads differently.
    json::reserveForParse(input);
    fuzz::decodeStored<OrgSnapshot>(input);
    return 0;
}
