/*
 * Words read and save failures from a path and a reason.
 */
#include "PictureMessages.h"

QString cannotRead(const QString &path, const QString &reason)
{
    // Both places are filled in one pass, so a path that itself contains %2 stays as it is.
    return QStringLiteral("cannot read '%1': %2").arg(path, reason);
}

QString cannotSave(const QString &path, const QString &reason)
{
    return QStringLiteral("cannot save '%1': %2; the picture was not changed").arg(path, reason);
}
