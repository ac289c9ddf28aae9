// Thread counts follow the CPUs the process may run on, not the machine's.
#include <gtest/gtest.h>

#include <sched.h>

#include "platform/usable_cpus.h"

namespace qm {
namespace {

TEST(UsableCpusTest, ACpuSetOfOneGivesOne) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(UsableCpuCount(), static_cast<unsigned>(CPU_COUNT(&before)));
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned held = UsableCpuCount();
    sched_setaffinity(0, sizeof before, &before);
    EXPECT_EQ(held, 1u);
}

}  // namespace
}  // namespace qm
