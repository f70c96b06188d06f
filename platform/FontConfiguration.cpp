/*
 * Initialises fontconfig with its standard error output silenced, unless VORLIX_DEBUG is set to a
 * non-empty value.
 */
#include "FontConfiguration.h"

#include <QtGlobal>

#include <fontconfig/fontconfig.h>

#include <fcntl.h>
#include <unistd.h>

bool loadFontConfiguration()
{
    if (!qEnvironmentVariableIsEmpty("VORLIX_DEBUG"))
        return FcInit() == FcTrue;
    // fontconfig writes straight to standard error; there are no other threads yet.
    const int standardError = ::dup(STDERR_FILENO);
    const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without /dev/null nothing is redirected: the messages show, but loading still goes ahead.
    if (nowhere >= 0)
        ::dup2(nowhere, STDERR_FILENO);
    const bool loaded = FcInit() == FcTrue;
    if (standardError >= 0) {
        ::dup2(standardError, STDERR_FILENO);
        ::close(standardError);
    }
    if (nowhere >= 0)
        ::close(nowhere);
    return loaded;
}
