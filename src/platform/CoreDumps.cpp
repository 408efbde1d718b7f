#include "platform/CoreDumps.h"

#include "foundation/Logging.h"

#include <cerrno>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace coredumps {

bool disable()
{
    bool done = true;
    const struct rlimit none {0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0) {
        qCWarning(lcPlatform) << "Couldn't turn core files off:" << std::strerror(errno);
        done = false;
    }
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        qCWarning(lcPlatform) << "Couldn't mark the process not dumpable:" << std::strerror(errno);
        done = false;
    }
    return done;
}

} // namespace coredumps
