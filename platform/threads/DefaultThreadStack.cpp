// SPDX-License-Identifier: GPL-3.0-or-later
#include "DefaultThreadStack.h"

// Swaps the process-wide default thread attributes for a copy with another stack size, and puts
// the saved ones back on destruction if the swap succeeded.
DefaultThreadStack::DefaultThreadStack(std::size_t stackBytes)
{
    if (::pthread_getattr_default_np(&m_previous) != 0)
        return;
    pthread_attr_t small;
    if (::pthread_getattr_default_np(&small) != 0) {
        ::pthread_attr_destroy(&m_previous);
        return;
    }
    m_changed = ::pthread_attr_setstacksize(&small, stackBytes) == 0 && ::pthread_setattr_default_np(&small) == 0;
    ::pthread_attr_destroy(&small);
    // The destructor does nothing after a failed swap, so the saved attributes are freed here.
    if (!m_changed)
        ::pthread_attr_destroy(&m_previous);
}

DefaultThreadStack::~DefaultThreadStack()
{
    if (!m_changed)
        return;
    ::pthread_setattr_default_np(&m_previous);
    ::pthread_attr_destroy(&m_previous);
}
