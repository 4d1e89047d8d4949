#include "platform/system/CoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace sys {

bool disableCoreDumps() {
    const struct rlimit none {0, 0};
    const bool limited = ::setrlimit(RLIMIT_CORE, &none) == 0;
    const bool hidden = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    return limited && hidden;
}

}  // namespace sys
