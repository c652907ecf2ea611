/*
 * Raises the nice value of the calling thread alone, which it addresses by its kernel thread id.
 */
#include "util/ThreadPriority.h"

#include <algorithm>
#include <cerrno>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tarvel {

void LowerCurrentThreadPriority(int by)
{
    if (by <= 0)
        return;
    const auto self = static_cast<id_t>(::syscall(SYS_gettid));
    // getpriority may return -1 as a real value, so only errno, cleared first, tells a failure
    // apart.
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0)
        ::setpriority(PRIO_PROCESS, self, std::min(now + by, 19));
}

} // namespace tarvel
