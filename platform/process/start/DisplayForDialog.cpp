// SPDX-License-Identifier: GPL-3.0-or-later
#include "DisplayForDialog.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// One connection, opened and closed: authorisation and all, as Qt's own would be.
bool xServerAnswers()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool waylandAnswers()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true;
    QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        name = "wayland-0";
    const QByteArray socketPath = name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + '/' + name;
    if (!socketPath.startsWith('/'))
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(socketPath.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

} // namespace

bool findDisplayForDialog()
{
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.trimmed().isEmpty()) {
        const bool x = xServerAnswers();
        // Qt looks for a Wayland compositor only where the session names one.
        const bool wayland
            = (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland")
            && waylandAnswers();
        if (x != wayland)
            qputenv("QT_QPA_PLATFORM", x ? "xcb" : "wayland");
        return x || wayland;
    }
    // Qt tries the platforms in order, each with its options after a colon.
    for (const QByteArray &entry : chosen.split(';')) {
        const QByteArray platform = entry.trimmed().split(':').first();
        if (platform.isEmpty())
            continue;
        if (platform == "xcb") {
            if (xServerAnswers())
                return true;
        } else if (platform.startsWith("wayland")) {
            if (waylandAnswers())
                return true;
        } else {
            // offscreen, minimal, eglfs, vnc ...: no display server to ask, Qt's own matter.
            return true;
        }
    }
    return false;
}
