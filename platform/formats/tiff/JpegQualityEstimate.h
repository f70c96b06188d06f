// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>

// The quality (1 to 100) of the common scaled tables that come closest to the first
// luminance quantisation table found in JPEG data (a stream, or tables alone); 0 when
// the data holds none.
int estimatedJpegQuality(QByteArrayView jpeg);
