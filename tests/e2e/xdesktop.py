"""A private X desktop for end-to-end tests: an Xvfb server on a free display, driven by xdotool
as a person would drive it, and read back with ImageMagick's import.

There is no window manager: windows place themselves, and a close request that a title bar would
send is sent by hand (see Desktop.request_close).
"""

import contextlib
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
        fields = raw.split(maxsplit=4)
        if len(fields) != 5 or fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("not an 8-bit binary PPM")
        width, height = int(fields[1]), int(fields[2])
        return Picture(width, height, fields[4][: 3 * width * height])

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
    """An Xvfb server started on the first free display of a range, stopped on exit."""

    TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "import": "imagemagick"}

    def __init__(self, displays, log_path):
        missing = [f"{tool} ({package})" for tool, package in self.TOOLS.items()
                   if not shutil.which(tool)]
        if missing:
            raise RuntimeError("missing: " + ", ".join(missing) + "; run tools/install-deps")
        self.displays = displays
        self.log_path = log_path
        self.server = None
        self.name = None

    def __enter__(self):
        for number in self.displays:
            if self._start(number):
                return self
        raise RuntimeError(f"no free X display among :{self.displays[0]} to :{self.displays[-1]}")

    def __exit__(self, *exc):
        if self.server is not None:
            self.server.terminate()
            try:
                self.server.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()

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

    def visible_windows(self, title_pattern):
        """Ids of the mapped windows whose whole title matches the regular expression."""
        code, out = self.run("xdotool", "search", "--onlyvisible", "--name", f"^{title_pattern}$")
        return [int(w) for w in out.split()] if code == 0 else []

    def geometry(self, window):
        """(left, top, width, height) of a window's client area on the screen."""
        out = self.xdotool("getwindowgeometry", "--shell", window)
        values = dict(re.findall(r"^(\w+)=(\d+)$", out, re.M))
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def focused_window(self):
        return int(self.xdotool("getwindowfocus").split()[0])

    def capture(self, window):
        code, out = self.run("import", "-window", str(window), "-depth", "8", "ppm:-")
        if code != 0:
            raise AssertionError(f"import of window {window} failed")
        return Picture.from_ppm(out)

    def save_screen(self, path):
        self.run("import", "-window", "root", path)

    def click(self, window, x, y, clicks=1):
        self.xdotool("mousemove", "--window", window, x, y, "click", "--repeat", clicks, 1)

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

    def request_close(self, window):
        """Sends the WM_DELETE_WINDOW request that a title bar's close box or Alt+F4 sends."""
        from Xlib import X, display
        from Xlib.protocol import event

        connection = display.Display(self.name)
        try:
            target = connection.create_resource_object("window", window)
            protocols = connection.intern_atom("WM_PROTOCOLS")
            delete = connection.intern_atom("WM_DELETE_WINDOW")
            message = event.ClientMessage(window=target, client_type=protocols,
                                          data=(32, [delete, X.CurrentTime, 0, 0, 0]))
            target.send_event(message, event_mask=X.NoEventMask)
            # A round trip, not just a flush: closing the connection right after a flush loses
            # the request now and then.
            connection.sync()
        finally:
            connection.close()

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
