// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include <pthread.h>

// While one lives, a thread started without a stack size of its own (most of Qt's and
// of the libraries') reserves stackBytes for its stack instead of glibc's default; the
// default before it comes back when it ends. Where the system refuses the change,
// threads keep the default.
class DefaultThreadStack
{
public:
    explicit DefaultThreadStack(std::size_t stackBytes);
    ~DefaultThreadStack();
    DefaultThreadStack(const DefaultThreadStack &) = delete;
    DefaultThreadStack &operator=(const DefaultThreadStack &) = delete;

private:
    pthread_attr_t m_previous{};
    bool m_changed = false;
};
