// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefaultThreadStack.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <thread>

#include <pthread.h>

namespace {

constexpr std::size_t SmallStack = std::size_t(256) << 10;

// The stack a thread started as std::thread starts it, asking for no size, is given.
std::size_t stackOfANewThread()
{
    std::size_t bytes = 0;
    std::thread([&bytes] {
        pthread_attr_t attributes;
        if (::pthread_getattr_np(::pthread_self(), &attributes) != 0)
            return;
        ::pthread_attr_getstacksize(&attributes, &bytes);
        ::pthread_attr_destroy(&attributes);
    }).join();
    return bytes;
}

// Qt 6.8's painting threads ask for no stack size: while the first paint starts them,
// a thread that asks for none gets the small stack, and once it is over the stack is
// glibc's default again, for the codecs' libraries.
TEST(DefaultThreadStack, IsSmallWhileItLivesAndTheSystemsAgainAfter)
{
    const std::size_t before = stackOfANewThread();
    ASSERT_GT(before, SmallStack) << "the system's default is already as small";
    {
        const DefaultThreadStack small(SmallStack);
        EXPECT_EQ(stackOfANewThread(), SmallStack);
    }
    EXPECT_EQ(stackOfANewThread(), before);
}

} // namespace
