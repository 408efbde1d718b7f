// A board's cache file and an owner's board list, read as the project store reads them, and the
// board page's arrangement of each cached list of items by the board's saved views.
#include "FuzzCheck.h"

#include "BoardChecks.h"

#include "boards/ProjectItems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray input = fuzz::bytes(data, size);
    // The store gives the parser room behind the bytes; that path reads differently.
    json::reserveForParse(input);
    if (const auto cache = fuzz::decodeStored<BoardCache>(input)) {
        for (const BoardItems &list : cache->items) {
            list.partialText();
            fuzz::checkArrangement(cache->board, list);
        }
    }
    fuzz::decodeStored<QList<OrgProject>>(input);
    return 0;
}
