#pragma once
// How many CPUs this process may run on: its CPU set (taskset, a container's
// cpuset, a job object's affinity), not the machine's total. Every choice of
// a thread count starts here, so a process held to two CPUs starts two
// workers, not one per core of the machine.

namespace qm {

// At least 1.
unsigned UsableCpuCount() noexcept;

}  // namespace qm
