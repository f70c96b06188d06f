// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>

// Where the dialog's controls sit in its client area, in logical pixels: the layout
// is fixed, so a test can click and look where a user would.
namespace DialogLayout {
inline constexpr QRect OkButton{164, 4, 61, 21};
inline constexpr QRect CancelButton{164, 28, 61, 21};
// The preview box's client area, inside its one-pixel sunken border.
inline constexpr QRect PreviewArea{5, 5, 147, 147};
} // namespace DialogLayout
