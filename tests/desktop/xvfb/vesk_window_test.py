#!/usr/bin/python3
"""The vesk program under a real X server (run inside xvfb-run).

Reads the main window back through X11 (xwininfo, xprop, python3-xlib),
closes it the way a window manager would (WM_DELETE_WINDOW) and checks the
exit codes, including the start-up failures.
"""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from Xlib import X, display, protocol

BIN_DIR = os.environ["VESK_BIN_DIR"]
BROKEN_ROOT_APP = os.environ["VESK_BROKEN_ROOT_APP"]
NO_ENTRY_APP = os.environ["VESK_NO_ENTRY_APP"]
WAIT_SECONDS = 60


def vesk_environment():
    env = dict(os.environ)
    for name in ("QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "QT_SCALE_FACTOR", "QT_FONT_DPI"):
        env.pop(name, None)
    env["QT_QPA_PLATFORM"] = "xcb"
    env["QT_LOGGING_RULES"] = "vesk.app.debug=true"
    env["QSG_INFO"] = "1"
    env.setdefault("XDG_RUNTIME_DIR", tempfile.mkdtemp(prefix="vesk-runtime-"))
    os.chmod(env["XDG_RUNTIME_DIR"], 0o700)
    return env


def start(program, args, cwd):
    return subprocess.Popen([program, *args], cwd=cwd, env=vesk_environment(),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def viewable_windows_named(conn, name):
    found = []
    for child in conn.screen().root.query_tree().children:
        try:
            if child.get_wm_name() == name and child.get_attributes().map_state == X.IsViewable:
                found.append(child)
        except Exception:  # a window that went away meanwhile
            continue
    return found


def wait_for_window(conn, process, name):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        windows = viewable_windows_named(conn, name)
        if windows:
            return windows[0]
        if process.poll() is not None:
            return None
        time.sleep(0.1)
    return None


def run_tool(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def close_window(conn, window):
    wm_protocols = conn.intern_atom("WM_PROTOCOLS")
    wm_delete = conn.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=wm_protocols,
                                         data=(32, [wm_delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    conn.flush()


def program_copy(folder, app_library):
    """vesk and the engine copied to folder, with app_library as data/libapp.so."""
    shutil.copy2(os.path.join(BIN_DIR, "vesk"), folder)
    shutil.copy2(os.path.join(BIN_DIR, "libvesk_engine.so"), folder)
    if app_library:
        os.mkdir(os.path.join(folder, "data"))
        shutil.copy2(app_library, os.path.join(folder, "data", "libapp.so"))
    return os.path.join(folder, "vesk")


class MainWindow(unittest.TestCase):
    def setUp(self):
        self.conn = display.Display()
        self.elsewhere = tempfile.mkdtemp(prefix="vesk-cwd-")
        arguments = ["alpha", "", os.fsdecode(b"\xff"), "привет"]
        self.process = start(os.path.join(BIN_DIR, "vesk"), arguments, self.elsewhere)
        self.window = wait_for_window(self.conn, self.process, "VESK")

    def tearDown(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.communicate()
        self.conn.close()
        shutil.rmtree(self.elsewhere, ignore_errors=True)

    def finish(self):
        close_window(self.conn, self.window)
        out, err = self.process.communicate(timeout=WAIT_SECONDS)
        return self.process.returncode, err.decode("utf-8", "replace")

    def test_window_opens_with_title_geometry_and_minimum_then_closes_with_zero(self):
        self.assertIsNotNone(self.window, "no viewable window titled VESK appeared")
        window_id = hex(self.window.id)

        info = run_tool("xwininfo", "-id", window_id)
        self.assertIn("Absolute upper-left X:  10", info)
        self.assertIn("Absolute upper-left Y:  10", info)
        self.assertRegex(info, r"Width: 1320\b")
        self.assertRegex(info, r"Height: 820\b")

        hints = run_tool("xprop", "-id", window_id, "WM_NORMAL_HINTS", "_NET_WM_NAME")
        self.assertIn("program specified minimum size: 960 by 640", hints)
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "VESK"', hints)

        code, err = self.finish()
        self.assertEqual(code, 0, err)
        # app was reached through vesk_app_main and got the arguments in
        # order, the one that is not UTF-8 as an empty string.
        self.assertIn("Application root loaded from qrc:/Vesk/App/Main.qml with 4 arguments", err)
        self.assertIn('arguments: QList("alpha", "", "", "привет")', err)
        # The OpenGL scene graph, as libmpv's render API needs.
        self.assertIn("Using QRhi with backend OpenGL", err)


class StartFailures(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vesk-copy-")
        self.elsewhere = tempfile.mkdtemp(prefix="vesk-cwd-")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        shutil.rmtree(self.elsewhere, ignore_errors=True)

    def run_copy(self, app_library):
        program = program_copy(self.folder, app_library)
        process = start(program, [], self.elsewhere)
        _, err = process.communicate(timeout=WAIT_SECONDS)
        return process.returncode, err.decode("utf-8", "replace")

    def test_root_that_fails_to_compile_exits_with_one(self):
        code, err = self.run_copy(BROKEN_ROOT_APP)
        self.assertEqual(code, 1, err)
        self.assertIn("The application's root failed to load:", err)
        self.assertRegex(err, r"qrc:/vesk_test/BrokenRoot\.qml:\d+")
        self.assertIn("vesk_app_main answered 1", err)

    def test_missing_library_exits_with_one(self):
        code, err = self.run_copy(None)
        self.assertEqual(code, 1, err)
        expected = os.path.join(self.folder, "data", "libapp.so")
        self.assertIn("The application library " + expected + " does not exist", err)

    def test_library_without_entry_exits_with_one(self):
        code, err = self.run_copy(NO_ENTRY_APP)
        self.assertEqual(code, 1, err)
        self.assertIn("has no entry point vesk_app_main", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
