"""A private X desktop for end-to-end tests: an Xvfb server on a free display, driven by xdotool
as a person would drive it, and read back with ImageMagick's import; window properties are read
with python3-xlib.

The desktop is bare (no window manager: windows place themselves, and the close request that a
title bar would send is sent by hand) or run by openbox, which frames, places, stacks and focuses
the windows as on a person's desktop. Weston, in a window of a bare desktop, adds a Wayland
display to it.
"""

import contextlib
import importlib.util
import os
import re
import select
import shutil
import subprocess
import time

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024

# Every wait is for a condition, and this long at most: many times what the slowest, busiest
# machine needs, so that only a hang reaches it.
HANG_SECONDS = 300
# The pause between two looks at the condition grows from the first to the last, so that a long
# wait leaves the processor to the program waited for.
FIRST_POLL_SECONDS = 0.05
LAST_POLL_SECONDS = 0.5


class Picture:
    """An RGB picture, 8 bits per channel, rows top to bottom."""

    def __init__(self, width, height, data):
        if len(data) != 3 * width * height:
            raise ValueError(f"{width}x{height} picture with {len(data)} bytes")
        self.width = width
        self.height = height
        self.data = bytes(data)

    @staticmethod
    def from_ppm(raw):
        """Reads a binary PPM (P6, maxval 255) without comments."""
        # Exactly one white-space byte ends the header: the pixels may begin with bytes that
        # look like white space, which a plain split would swallow.
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", raw)
        if not header:
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(header.group(1)), int(header.group(2))
        return Picture(width, height, raw[header.end() : header.end() + 3 * width * height])

    @staticmethod
    def from_bmp(raw):
        """Reads an uncompressed 24- or 32-bit Windows BMP, bottom-up or top-down."""
        if raw[:2] != b"BM":
            raise ValueError("not a BMP file")
        offset = int.from_bytes(raw[10:14], "little")
        width = int.from_bytes(raw[18:22], "little", signed=True)
        height = int.from_bytes(raw[22:26], "little", signed=True)
        bits = int.from_bytes(raw[28:30], "little")
        compression = int.from_bytes(raw[30:34], "little")
        if bits not in (24, 32) or compression not in (0, 3):
            raise ValueError(f"BMP with {bits} bits per pixel, compression {compression}")
        step = bits // 8
        stride = (width * step + 3) & ~3
        rows = []
        for y in range(abs(height)):
            source_row = abs(height) - 1 - y if height > 0 else y
            start = offset + source_row * stride
            row = raw[start : start + width * step]
            # BMP pixels are blue, green, red (and a fourth byte at 32 bits).
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::step], row[1::step], row[0::step]
            rows.append(bytes(rgb))
        return Picture(width, abs(height), b"".join(rows))

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i : i + 3])

    def colours(self):
        return {self.data[i : i + 3] for i in range(0, len(self.data), 3)}

    def crop(self, left, top, width, height):
        rows = []
        for y in range(top, top + height):
            start = 3 * (y * self.width + left)
            rows.append(self.data[start : start + 3 * width])
        return Picture(width, height, b"".join(rows))

    def find(self, part):
        """The top left corner of the first place, in row order, where this picture shows the
        other one exactly, or None."""
        first_row = part.data[: 3 * part.width]
        for y in range(self.height - part.height + 1):
            row = self.data[3 * y * self.width : 3 * (y + 1) * self.width]
            start = row.find(first_row)
            while start >= 0:
                x = start // 3
                if start % 3 == 0 and x + part.width <= self.width and \
                        self.crop(x, y, part.width, part.height) == part:
                    return x, y
                start = row.find(first_row, start + 1)
        return None

    def with_pixel(self, x, y, colour):
        data = bytearray(self.data)
        i = 3 * (y * self.width + x)
        data[i : i + 3] = bytes(colour)
        return Picture(self.width, self.height, data)

    def scaled(self, factor):
        """Scales up by a whole factor, each pixel becoming a sharp factor x factor block."""
        rows = []
        for y in range(self.height):
            row = self.data[3 * y * self.width : 3 * (y + 1) * self.width]
            wide = b"".join(row[i : i + 3] * factor for i in range(0, len(row), 3))
            rows.extend([wide] * factor)
        return Picture(self.width * factor, self.height * factor, b"".join(rows))

    def differences(self, other):
        """The positions where two pictures of one size differ, in row order."""
        if (self.width, self.height) != (other.width, other.height):
            raise ValueError("pictures of different sizes")
        found = []
        for y in range(self.height):
            a = self.data[3 * y * self.width : 3 * (y + 1) * self.width]
            b = other.data[3 * y * self.width : 3 * (y + 1) * self.width]
            if a != b:
                found.extend((x, y) for x in range(self.width)
                             if a[3 * x : 3 * x + 3] != b[3 * x : 3 * x + 3])
        return found

    def __eq__(self, other):
        if not isinstance(other, Picture):
            return NotImplemented
        return (self.width, self.height, self.data) == (other.width, other.height, other.data)


def wait_until(condition, what, timeout=HANG_SECONDS):
    """Polls condition until it returns something true, and returns that; fails after timeout."""
    deadline = time.monotonic() + timeout
    pause = FIRST_POLL_SECONDS
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(pause)
        pause = min(pause * 1.5, LAST_POLL_SECONDS)


class Desktop:
    """An Xvfb server started on the first free display of a range, with a window manager if one
    is named, stopped on exit."""

    TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick"}
    WINDOW_MANAGERS = {"openbox": "openbox"}

    # _MOTIF_WM_HINTS: which of its fields are set, and the bits of the functions and
    # decorations fields.
    MOTIF_FUNCTIONS_SET = 1
    MOTIF_DECORATIONS_SET = 2
    MOTIF_FUNCTION = {"all": 1, "resize": 2, "move": 4, "minimize": 8, "maximize": 16,
                      "close": 32}
    MOTIF_DECORATION = {"all": 1, "border": 2, "resizeh": 4, "title": 8, "menu": 16,
                        "minimize": 32, "maximize": 64}

    def __init__(self, displays, log_path, window_manager=None):
        tools = dict(self.TOOLS)
        if window_manager is not None:
            if window_manager not in self.WINDOW_MANAGERS:
                raise ValueError(f"unknown window manager {window_manager!r}")
            tools[window_manager] = self.WINDOW_MANAGERS[window_manager]
        missing = [f"{tool} ({package})" for tool, package in tools.items()
                   if not shutil.which(tool)]
        if importlib.util.find_spec("Xlib") is None:
            missing.append("the Xlib module (python3-xlib)")
        if missing:
            raise RuntimeError("missing: " + ", ".join(missing) + "; run tools/install-deps")
        self.displays = displays
        self.log_path = log_path
        self.window_manager = window_manager
        self.server = None
        self.manager = None
        self.name = None
        self._connection = None

    def __enter__(self):
        for number in self.displays:
            if self._start(number):
                try:
                    if self.window_manager is not None:
                        self._start_window_manager()
                except BaseException:
                    self.__exit__()
                    raise
                return self
        raise RuntimeError(f"no free X display among :{self.displays[0]} to :{self.displays[-1]}")

    def __exit__(self, *exc):
        if self._connection is not None:
            self._connection.close()
            self._connection = None
        for process in (self.manager, self.server):
            if process is not None:
                stop_process(process)

    def _start(self, number):
        # Xvfb writes the display number to this pipe once it accepts clients, or exits at once
        # when another server holds the display (it clears the lock of one that has died). Its
        # messages are kept for the report of a failure.
        ready_read, ready_write = os.pipe()
        with open(self.log_path, "ab") as log:
            server = subprocess.Popen(
                ["Xvfb", f":{number}", "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24",
                 "-nolisten", "tcp", "-noreset", "-displayfd", str(ready_write)],
                pass_fds=(ready_write,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(ready_write)
        # The number and its newline may come in two writes; the pipe stays open until both
        # have arrived, since Xvfb gives up when it cannot write the second.
        answer = b""
        deadline = time.monotonic() + HANG_SECONDS
        try:
            while not answer.endswith(b"\n"):
                wait = max(0, deadline - time.monotonic())
                readable, _, _ = select.select([ready_read], [], [], wait)
                chunk = os.read(ready_read, 16) if readable else b""
                if not chunk:
                    break
                answer += chunk
        finally:
            os.close(ready_read)
        if answer.strip() == str(number).encode():
            self.server, self.name = server, f":{number}"
            return True
        server.kill()
        server.wait()
        return False

    def _start_window_manager(self):
        # Openbox reads the system's settings, not those of whoever runs the tests.
        command = ["openbox", "--sm-disable"]
        if os.path.isfile("/etc/xdg/openbox/rc.xml"):
            command += ["--config-file", "/etc/xdg/openbox/rc.xml"]
        with open(self.log_path, "ab") as log:
            self.manager = subprocess.Popen(command, env=self.environment(),
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log)

        # A window manager that has taken over names a window of its own on the root window,
        # and that window names itself; from then on it is asked about every window mapped.
        def managing():
            if self.manager.poll() is not None:
                raise AssertionError(f"{self.window_manager} ended at start with exit code "
                                     f"{self.manager.returncode}")
            check = self.property("root", "_NET_SUPPORTING_WM_CHECK")
            return bool(check) and self.property(check[0], "_NET_SUPPORTING_WM_CHECK") == check
        wait_until(managing, f"{self.window_manager} to manage the display")

    def environment(self, **extra):
        """The environment for a program on this display, free of the caller's Qt settings."""
        env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
        env.update(DISPLAY=self.name, QT_QPA_PLATFORM="xcb")
        env.update(extra)
        return env

    def run(self, *command):
        done = subprocess.run(command, env=self.environment(), capture_output=True,
                              timeout=HANG_SECONDS)
        return done.returncode, done.stdout

    def xdotool(self, *args):
        code, out = self.run("xdotool", *map(str, args))
        if code != 0:
            raise AssertionError(f"xdotool {' '.join(map(str, args))} failed")
        return out.decode()

    # Reading the windows, through a connection of the desktop's own.
    def x(self):
        if self._connection is None:
            from Xlib import display
            self._connection = display.Display(self.name)
        return self._connection

    def _window(self, window):
        connection = self.x()
        if window == "root":
            return connection.screen().root
        return connection.create_resource_object("window", window)

    def property(self, window, name):
        """A window's property ("root" for the root window), or None when it has none: a list of
        atom names for atoms, of numbers for windows and cardinals, or the bytes of a text."""
        from Xlib import X, Xatom

        connection = self.x()
        value = self._window(window).get_full_property(connection.intern_atom(name),
                                                       X.AnyPropertyType)
        if value is None:
            return None
        if value.property_type == Xatom.ATOM:
            return [connection.get_atom_name(atom) for atom in value.value]
        if value.format == 8:
            return bytes(value.value, "utf-8") if isinstance(value.value, str) else value.value
        return list(value.value)

    def visible_windows(self, title_pattern, field="name"):
        """Ids of the mapped windows whose whole title (or another field that xdotool's search
        knows, such as "class") matches the regular expression."""
        code, out = self.run("xdotool", "search", "--onlyvisible", f"--{field}",
                             f"^{title_pattern}$")
        return [int(w) for w in out.split()] if code == 0 else []

    def geometry(self, window):
        """(left, top, width, height) of a window's client area on the screen."""
        # xdotool's own answer counts a window manager's frame twice.
        target = self._window(window)
        size = target.get_geometry()
        origin = self._window("root").translate_coords(target, 0, 0)
        return origin.x, origin.y, size.width, size.height

    def outer_geometry(self, window):
        """(left, top, width, height) of the top-level window that holds a window on the screen:
        the frame that a window manager put around it, or the window itself on a bare desktop."""
        root = self._window("root")
        outer = self._window(window)
        while True:
            parent = outer.query_tree().parent
            if parent.id == root.id:
                break
            outer = parent
        size = outer.get_geometry()
        border = size.border_width
        return size.x, size.y, size.width + 2 * border, size.height + 2 * border

    def frame_extents(self, window):
        """(left, right, top, bottom): the widths of the frame a window manager drew around a
        window, by its own account; all 0 on a bare desktop."""
        extents = self.property(window, "_NET_FRAME_EXTENTS")
        return tuple(extents) if extents else (0, 0, 0, 0)

    def focused_window(self):
        """The window with the keyboard focus, or 0 when none or the one under the pointer."""
        focus = self.x().get_input_focus().focus
        return focus if isinstance(focus, int) else focus.id

    def active_window(self):
        """The window the window manager calls active, or None."""
        active = self.property("root", "_NET_ACTIVE_WINDOW")
        return active[0] if active else None

    def stacking(self):
        """The window manager's top-level windows from the bottom to the top."""
        return self.property("root", "_NET_CLIENT_LIST_STACKING") or []

    def capture(self, window):
        # A window that the compositor is still resizing or mapping can come back short; a
        # second look a moment later sees it whole.
        for attempt in range(3):
            code, out = self.run("import", "-window", str(window), "-depth", "8", "ppm:-")
            if code != 0:
                raise AssertionError(f"import of window {window} failed")
            try:
                return Picture.from_ppm(out)
            except ValueError:
                if attempt == 2:
                    raise
                time.sleep(FIRST_POLL_SECONDS)

    def save_screen(self, path):
        self.run("import", "-window", "root", path)

    @contextlib.contextmanager
    def windows_created(self):
        """Collects, into the list it yields, the windows that any client creates on the root
        window while the block runs: a program that starts its toolkit creates some at once,
        even before it shows one."""
        from Xlib import X, display

        connection = display.Display(self.name)
        created = []
        try:
            connection.screen().root.change_attributes(event_mask=X.SubstructureNotifyMask)
            connection.sync()
            yield created
            # A round trip: every event of the block has arrived once it returns.
            connection.sync()
            while connection.pending_events():
                event = connection.next_event()
                if event.type == X.CreateNotify:
                    created.append(event.window.id)
        finally:
            connection.close()

    # The clipboard, through xclip.
    @staticmethod
    def _xclip():
        if not shutil.which("xclip"):
            raise RuntimeError("missing: xclip (xclip); run tools/install-deps")
        return "xclip"

    def clipboard(self):
        """The clipboard's text, or None when no one offers it as text."""
        code, out = self.run(self._xclip(), "-o", "-selection", "clipboard")
        return out.decode("utf-8", errors="replace") if code == 0 else None

    def serve_clipboard(self, text):
        """Puts a text on the clipboard, offered by an xclip that runs until another program
        takes the clipboard or until the caller stops the process returned."""
        server = subprocess.Popen([self._xclip(), "-i", "-quiet", "-selection", "clipboard"],
                                  env=self.environment(), stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        server.stdin.write(text.encode())
        server.stdin.close()
        try:
            wait_until(lambda: self.clipboard() == text, "xclip to offer the clipboard")
        except BaseException:
            stop_process(server)
            raise
        return server

    # Acting on the windows.
    def click(self, window, x, y, clicks=1):
        self.xdotool("mousemove", "--window", window, x, y, "click", "--repeat", clicks, 1)

    def park_pointer(self):
        """Moves the pointer to the bottom right corner of the screen, off every window here."""
        self.xdotool("mousemove", SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1)

    def drag(self, window, start, end, steps=4):
        """Presses the left button at start, moves to end in a few steps and releases it there."""
        args = ["mousemove", "--window", window, *start, "mousedown", 1]
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            args += ["mousemove", "--window", window, x, y]
        self.xdotool(*args, "mouseup", 1)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def type(self, text):
        self.xdotool("type", text)

    def _send(self, target, window, message_type, data):
        from Xlib import X
        from Xlib.protocol import event

        connection = self.x()
        message = event.ClientMessage(window=self._window(window),
                                      client_type=connection.intern_atom(message_type),
                                      data=(32, (list(data) + [0] * 5)[:5]))
        if target == "root":
            # Requests to the window manager go to the root window, where it listens for them.
            mask = X.SubstructureRedirectMask | X.SubstructureNotifyMask
            self._window("root").send_event(message, event_mask=mask)
        else:
            self._window(window).send_event(message, event_mask=X.NoEventMask)
        # A round trip, not just a flush, so that the message has left before anything follows.
        connection.sync()

    def request_close(self, window):
        """Asks for a window to close, as its title bar's close box or Alt+F4 does: through the
        window manager if there is one, else with the WM_DELETE_WINDOW request it would send."""
        from Xlib import X

        if self.window_manager is not None:
            # Source 2: a request on behalf of the person at the desktop.
            self._send("root", window, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2])
        else:
            delete = self.x().intern_atom("WM_DELETE_WINDOW")
            self._send(window, window, "WM_PROTOCOLS", [delete, X.CurrentTime])

    def request_state(self, window, add, *states):
        """Asks the window manager to add (or remove) states such as _NET_WM_STATE_MAXIMIZED_VERT
        to a window, as its title bar's buttons and menu do."""
        atoms = [self.x().intern_atom(state) for state in states]
        if not 1 <= len(atoms) <= 2:
            raise ValueError("one or two states at a time")
        atoms += [0] * (2 - len(atoms))
        self._send("root", window, "_NET_WM_STATE", [1 if add else 0, *atoms, 2])

    def settle(self):
        """Returns once the window manager has handled the input and the requests sent to it
        before: it handles them in order, and this asks it last for something it answers."""
        from Xlib import X

        if self.window_manager is None:
            return
        connection = self.x()
        probe = self._window("root").create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        try:
            connection.sync()
            self._send("root", probe.id, "_NET_REQUEST_FRAME_EXTENTS", [])
            wait_until(lambda: self.property(probe.id, "_NET_FRAME_EXTENTS") is not None,
                       f"{self.window_manager} to answer a request")
        finally:
            probe.destroy()
            connection.sync()

    @contextlib.contextmanager
    def covered(self, left, top, width, height, pixel=0xFF00FF):
        """Lays a window of another program, filled with one colour, over a part of the screen
        while the block runs; taking it away leaves the windows beneath to repaint what it hid."""
        from Xlib import display

        connection = display.Display(self.name)
        try:
            screen = connection.screen()
            cover = screen.root.create_window(left, top, width, height, 0, screen.root_depth,
                                              background_pixel=pixel, override_redirect=True)
            cover.map()
            connection.sync()
            yield
            cover.destroy()
            connection.sync()
        finally:
            connection.close()


def stop_process(process, grace=10):
    """Asks a process to end, and ends it if it does not within the grace time."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Weston:
    """A Wayland display on a bare desktop: weston with its desktop shell, showing its screen in
    a window that covers the desktop and taking the desktop's keyboard and mouse through it.
    Programs started with its environment are native Wayland clients: they have no X display.

    Weston's headless backend would need no X server, but it has no keyboard or mouse at all:
    nothing could then ask a program to close but a signal. In a window it gets both, so the
    programs on it are driven and seen as people use them.
    """

    SOCKET = "ostrilo-e2e"
    # Its window's class; its title is only in _NET_WM_NAME, which xdotool does not search.
    CLASS = "Weston Compositor"
    # The settings: no blank screen or lock after a while without input, and no on-screen
    # keyboard popping up over the windows whenever a text box has the focus.
    CONFIG = "[core]\nidle-time=0\n\n[input-method]\npath=\n"

    def __init__(self, desktop, directory):
        if not shutil.which("weston"):
            raise RuntimeError("missing: weston (weston); run tools/install-deps")
        if desktop.window_manager is not None:
            raise ValueError("weston's window needs a bare desktop")
        self.desktop = desktop
        self.runtime = os.path.join(directory, "wayland-runtime")
        self.config = os.path.join(directory, "weston.ini")
        self.log_path = os.path.join(directory, "weston.log")
        self.process = None
        self.window = None

    def __enter__(self):
        os.mkdir(self.runtime, 0o700)
        with open(self.config, "w") as config:
            config.write(self.CONFIG)
        # The pointer starts in the middle of the screen, where the programs' windows go.
        self.desktop.park_pointer()
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--use-pixman", f"--socket={self.SOCKET}",
             f"--width={SCREEN_WIDTH}", f"--height={SCREEN_HEIGHT}", f"--config={self.config}",
             f"--log={self.log_path}"],
            env=self.desktop.environment(XDG_RUNTIME_DIR=self.runtime),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
        try:
            def shown():
                if self.process.poll() is not None:
                    raise AssertionError(f"weston ended at start with exit code "
                                         f"{self.process.returncode}")
                ready = os.path.exists(os.path.join(self.runtime, self.SOCKET))
                return ready and self.desktop.visible_windows(self.CLASS, field="class")
            found = wait_until(shown, "weston's window and socket")
            if len(found) != 1:
                raise AssertionError(f"one window of weston expected, found {found}")
            self.window = found[0]
            # The keyboard goes to the window that has the X focus.
            self.desktop.xdotool("windowfocus", self.window)
            wait_until(lambda: self.desktop.focused_window() == self.window,
                       "weston's window to take the keyboard focus")
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        if self.process is not None:
            stop_process(self.process)

    def environment(self, **extra):
        """The environment for a Wayland program on this display: no X display, and none of the
        caller's Qt settings."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("QT_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(WAYLAND_DISPLAY=self.SOCKET, XDG_RUNTIME_DIR=self.runtime,
                   QT_QPA_PLATFORM="wayland")
        env.update(extra)
        return env

    def screen(self):
        """The whole Wayland screen as weston shows it."""
        return self.desktop.capture(self.window)

    def log(self):
        try:
            with open(self.log_path, errors="replace") as log:
                return log.read()
        except FileNotFoundError:
            return ""
