/*
 * Counts the processors this process may run on from its affinity mask, else takes the machine's
 * count, and gives at least 1.
 */
#include "platform/usable_cpus.h"

#include <windows.h>

#include <bit>
#include <thread>

namespace qm {

unsigned UsableCpuCount() noexcept {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 0 ? machine : 1;
}

}  // namespace qm
