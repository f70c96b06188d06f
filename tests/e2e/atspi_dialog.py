#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The real program as a screen reader sees it, through a real AT-SPI bus.

Starts a private D-Bus session bus and the AT-SPI bus and registry on it, opens the
program on a fresh picture on the X display in $DISPLAY with Qt's bridge always on,
and checks what a screen reader such as Orca reads: the window's role, the scroll
bar's name and twist after a real key press, the events that announce the change and
the focus on the preview with its name and description. Ends the dialog with the
Cancel button's own action. Exit status 0 when all holds, 77 without a display.

Usage: atspi_dialog.py VORLIX_PROGRAM REFERENCE_FONT_CONFIG
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 30


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def wait_for(what, condition, pump=lambda: time.sleep(0.05)):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        pump()
    fail("timed out waiting for " + what)


def start_private_session():
    """A D-Bus session bus of our own, with the AT-SPI bus launcher on it."""
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                         check=True, capture_output=True, text=True).stdout.split()
    os.environ["DBUS_SESSION_BUS_ADDRESS"], bus_pid = bus[0], int(bus[1])
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    return bus_pid, launcher


def write_picture(folder):
    """A small grey 24-bit bitmap: the program reads it, nothing here decodes it."""
    width, height = 40, 30
    row = bytes([128, 128, 128]) * width
    pixels = row * height
    header = b"BM" + (54 + len(pixels)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = ((40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
            + (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(4)
            + len(pixels).to_bytes(4, "little") + bytes(16))
    path = os.path.join(folder, "sea.bmp")
    with open(path, "wb") as picture:
        picture.write(header + info + pixels)
    return path


def main():
    program, font_config = sys.argv[1], sys.argv[2]
    if not os.environ.get("DISPLAY"):
        print("needs an X display in DISPLAY (scripts/run-tests starts one)")
        sys.exit(77)
    bus_pid, launcher = start_private_session()
    folder = tempfile.mkdtemp()
    filter_process = None
    try:
        import pyatspi
        from gi.repository import GLib

        picture = write_picture(folder)
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                           QT_ENABLE_HIGHDPI_SCALING="0", QT_QPA_PLATFORMTHEME="kde", KDE_SESSION_VERSION="5",
                           XDG_CONFIG_HOME=font_config)
        filter_process = subprocess.Popen([program, picture], env=environment)

        context = GLib.MainContext.default()

        def pump():
            while context.iteration(False):
                pass
            time.sleep(0.02)

        def find_dialog():
            desktop = pyatspi.Registry.getDesktop(0)
            for application in desktop:
                if application is None or application.get_process_id() != filter_process.pid:
                    continue
                for window in application:
                    if window is not None and window.name == "Vorlix...":
                        return window
            return None

        dialog = wait_for("the dialog on the AT-SPI bus", find_dialog, pump)
        if dialog.getRoleName() != "dialog":
            fail("the window's role is %r, not 'dialog'" % dialog.getRoleName())
        if dialog.description != "Picture: sea.bmp":
            fail("the window's description is %r" % dialog.description)

        def control(role):
            return pyatspi.findDescendant(dialog, lambda node: node is not None and node.getRole() == role)

        bar = wait_for("the scroll bar", lambda: control(pyatspi.ROLE_SCROLL_BAR), pump)
        if bar.name != "Vorlix Value":
            fail("the scroll bar is named %r" % bar.name)
        value = bar.queryValue()
        if (value.currentValue, value.minimumValue, value.maximumValue) != (0, -100, 100):
            fail("the scroll bar reports %r of %r..%r" % (value.currentValue, value.minimumValue, value.maximumValue))

        heard = []
        listener = lambda event: heard.append((event.type, event.source.name if event.source else None))
        pyatspi.Registry.registerEventListener(listener, "object:property-change:accessible-name",
                                               "object:property-change:accessible-description",
                                               "object:property-change:accessible-value", "object:state-changed:focused")

        window = wait_for("the X window", lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--pid", str(filter_process.pid), "--name", r"^Vorlix\.\.\.$"],
            capture_output=True, text=True).stdout.split(), pump)[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "--window", window, "End"], check=True)

        wait_for("the twist 100 on the scroll bar", lambda: bar.queryValue().currentValue == 100, pump)
        preview = control(pyatspi.ROLE_IMAGE)
        if preview is None:
            fail("no image (the preview) in the dialog")
        wait_for("the focus on the preview",
                 lambda: preview.getState().contains(pyatspi.STATE_FOCUSED), pump)
        if preview.name != "Swirl preview, twist 100":
            fail("the preview is named %r" % preview.name)
        if "twist 100" not in preview.description:
            fail("the preview's description is %r" % preview.description)
        wait_for("the events of the change", lambda: all(any(kind.startswith(expected) for kind, _ in heard) for expected in (
            "object:property-change:accessible-value", "object:property-change:accessible-name",
            "object:property-change:accessible-description", "object:state-changed:focused")), pump)

        progress = control(pyatspi.ROLE_PROGRESS_BAR)
        if progress is None or progress.name != "Swirl progress":
            fail("no progress bar named 'Swirl progress'")
        buttons = pyatspi.findAllDescendants(dialog, lambda node: node is not None and node.getRole() == pyatspi.ROLE_PUSH_BUTTON)
        names = sorted(button.name for button in buttons)
        if names != ["Cancel", "OK"]:
            fail("the buttons are named %r" % names)
        seen = ("dialog role 'dialog', description %r" % dialog.description,
                     "scroll bar %r, value %r of -100..100 after End" % ("Vorlix Value", 100),
                     "preview role image, name %r" % preview.name, "preview description %r" % preview.description,
                     "events heard: %s" % sorted(set(kind for kind, _ in heard)),
                     "progress bar %r, buttons %r" % (progress.name, names))
        cancel = next(button for button in buttons if button.name == "Cancel")
        cancel.queryAction().doAction(0)
        status = filter_process.wait(TIMEOUT)
        filter_process = None
        if status != 0:
            fail("the program ended with status %d after Cancel" % status)
        print("\n".join(seen))
    finally:
        if filter_process is not None:
            filter_process.kill()
            filter_process.wait()
        launcher.terminate()
        launcher.wait()
        os.kill(bus_pid, signal.SIGTERM)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
