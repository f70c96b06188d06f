// SPDX-License-Identifier: GPL-3.0-or-later
#include "UsableCores.h"

#include <gtest/gtest.h>

#include <string>

#include <sched.h>

namespace {

// Narrows the calling thread to the first cores of the set it may run on, as taskset
// or a container's cpuset narrows a process, and gives the whole set back afterwards.
class NarrowedCpuSet
{
public:
    explicit NarrowedCpuSet(int cores)
    {
        CPU_ZERO(&m_before);
        m_valid = ::sched_getaffinity(0, sizeof m_before, &m_before) == 0 && CPU_COUNT(&m_before) >= cores;
        if (!m_valid)
            return;
        cpu_set_t narrowed;
        CPU_ZERO(&narrowed);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &narrowed);
                ++taken;
            }
        }
        m_valid = ::sched_setaffinity(0, sizeof narrowed, &narrowed) == 0;
    }
    ~NarrowedCpuSet()
    {
        if (m_valid)
            ::sched_setaffinity(0, sizeof m_before, &m_before);
    }
    NarrowedCpuSet(const NarrowedCpuSet &) = delete;
    NarrowedCpuSet &operator=(const NarrowedCpuSet &) = delete;

    bool valid() const { return m_valid; }

private:
    cpu_set_t m_before;
    bool m_valid = false;
};

class UsableCoresUnderACpuSet : public testing::TestWithParam<int>
{ };

// The walk and the encoders once counted the machine's cores whatever set they were
// confined to, and started a thread for each on a handful of cores.
TEST_P(UsableCoresUnderACpuSet, CountsTheSetNotTheMachine)
{
    const NarrowedCpuSet narrowed(GetParam());
    if (!narrowed.valid())
        GTEST_SKIP() << "this process may not run on " << GetParam() << " cores";
    EXPECT_EQ(usableCores(), unsigned(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Sets, UsableCoresUnderACpuSet, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int> &info) {
                             return info.param == 1 ? std::string("OneCore") : std::string("TwoCores");
                         });

} // namespace
