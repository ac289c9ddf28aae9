/*
 * Counts the CPUs in the calling thread's affinity mask, else the machine's.
 */
#include "platform/usable_cpus.h"

#include <sched.h>

#include <thread>

namespace qm {

unsigned UsableCpuCount() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0)
            return static_cast<unsigned>(count);
    }
    const unsigned machine = std::thread::hardware_concurrency();
    // hardware_concurrency returns 0 when it cannot tell.
    return machine > 0 ? machine : 1;
}

}  // namespace qm
