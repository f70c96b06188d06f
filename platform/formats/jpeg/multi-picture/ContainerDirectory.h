// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <vector>

// The directory in the XMP of a file that carries further pictures after its own (the
// container of Ultra HDR and other phone photos): one item for the primary picture,
// then one for each picture appended to the file, in order, with its length in bytes
// and the padding before it.
//
// The packet with the items after the primary given the lengths, in order, and no
// padding. The packet as it was when it has no such directory, when its directory lists
// another number of appended pictures, or when it cannot be read.
QByteArray withContainerItemLengths(const QByteArray &xmp, const std::vector<qint64> &lengths);
