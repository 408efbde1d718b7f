// The saved prompts of the sessions as the preferences keep them, read as the sessions' menu reads
// them: what reads is offered as it was stored, and written again it reads back the same.
#include "FuzzCheck.h"

#include "sessions/PromptSnippet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::decodeStored<QList<PromptSnippet>>(fuzz::bytes(data, size));
    return 0;
}
