// The item detail cache file, read as the detail store reads it at start-up.
#include "FuzzCheck.h"

#include "details/DetailCacheFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    // The store gives the parser room behind the bytes; that path reads differently.
    json::reserveForParse(input);
    fuzz::decodeStored<DetailCacheFile>(input);
    return 0;
}
