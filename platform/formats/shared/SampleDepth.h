// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>

// A sample at one depth as the nearest at another, each depth given by its largest
// sample (255 for eight bits, 1023 for ten, 65535 for sixteen). From a shallower depth
// and back, a sample comes back as it was.
constexpr quint32 rescaledSample(quint32 value, quint32 fromLargest, quint32 toLargest)
{
    return quint32((quint64(value) * toLargest * 2 + fromLargest) / (quint64(fromLargest) * 2));
}
