// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressSpaceShare.h"

#include <algorithm>
#include <cstdint>

#include <malloc.h>
#include <sys/resource.h>

namespace {

constexpr std::uint64_t MiB = std::uint64_t(1) << 20;
// glibc's largest arena heap on 64-bit systems, all of it reserved at once.
constexpr std::uint64_t ArenaBytes = 64 * MiB;
// What a thread reserves for its stack when the limit does not say: glibc's default.
constexpr std::uint64_t DefaultStackBytes = 8 * MiB;
constexpr std::uint64_t ShareOfTheLimit = 8;

// 0 when there is no limit.
std::uint64_t limitOf(int resource)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return limit.rlim_cur;
}

} // namespace

void limitMallocArenasToAddressSpace()
{
    const std::uint64_t addressSpace = limitOf(RLIMIT_AS);
    if (addressSpace == 0)
        return;
    const std::uint64_t arenas = std::max<std::uint64_t>(1, addressSpace / ShareOfTheLimit / ArenaBytes);
    ::mallopt(M_ARENA_MAX, int(std::min<std::uint64_t>(arenas, 1024)));
}

unsigned threadsTheAddressSpaceAllows(unsigned wanted, std::size_t stackBytes)
{
    const std::uint64_t addressSpace = limitOf(RLIMIT_AS);
    if (addressSpace == 0)
        return std::max(1u, wanted);
    const std::uint64_t defaultStack = limitOf(RLIMIT_STACK);
    const std::uint64_t stack = stackBytes != 0 ? stackBytes : (defaultStack != 0 ? defaultStack : DefaultStackBytes);
    const std::uint64_t allowed = addressSpace / ShareOfTheLimit / stack;
    return unsigned(std::clamp<std::uint64_t>(allowed, 1, std::max(1u, wanted)));
}
