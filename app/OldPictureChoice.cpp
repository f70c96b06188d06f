// SPDX-License-Identifier: GPL-3.0-or-later
#include "OldPictureChoice.h"

#include <QByteArray>

// Only the exact value "trash" keeps it; unset, empty or "Trash" gives Dropped.
OldContents oldPictureChosenAtStart()
{
    return qgetenv(KeepOriginalVariable) == "trash" ? OldContents::KeptInTrash : OldContents::Dropped;
}
