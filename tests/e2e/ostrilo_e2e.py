#!/usr/bin/env python3
"""End-to-end tests of Ostrilo: the real program on a private X server (and, in one scenario, on
a private Wayland display), used with the mouse and the keyboard as a person uses it, and judged
by what the screen and the saved files show.

    ostrilo_e2e.py --program build/ostrilo --render build/tests/e2e/render_picture
                   [--window-manager openbox] SCENARIO

Each scenario starts its own X server (bare, or run by the window manager named) and its own
program in an empty working directory, and removes them all when it ends, passed or failed. The
expected pictures come from render_picture, which colours every pixel straight from the colouring
rules.

OSTRILO_E2E_DISPLAYS (default 71-79) is the range of X display numbers to try, and
OSTRILO_E2E_ARTIFACTS, when set, names a directory that receives a screenshot of a failure.
"""

import argparse
import decimal
import fractions
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keeps the source tree free of compiled files
from xdesktop import (HANG_SECONDS, SCREEN_HEIGHT, SCREEN_WIDTH, Desktop, Picture,  # noqa: E402
                      Weston, wait_until)

MAIN_TITLE = "Ostrilo"
ABOUT_TITLE = "关于本程序"
ERROR_TITLE = "ostrilo"  # the error box is titled with the program's file name

# Places in the main window's client area at 96 pixels per inch: (left, top, width, height).
PICTURE = (4, 4, 400, 400)
EDIT3 = (488, 164, 101, 21)
STATUS = (408, 384, 185, 16)
BUTTONS = {
    "Reset": (412, 296, 57, 21),
    "Zoom": (472, 296, 57, 21),
    "Save": (532, 296, 57, 21),
    "About": (416, 328, 81, 25),
    "Exit": (504, 328, 81, 25),
}

# Controls that show the keyboard focus: a button draws a focus frame once the keyboard has moved
# the focus in its window, a text box whenever it has the focus.
FOCUSABLE = {**BUTTONS, "Edit3": EDIT3}

MAIN_SIZE = (599, 407)
ABOUT_SIZE = (347, 213)

DEFAULT_REGION = ("-2.5", "-2", "4")
# A press at picture (100, 100) and a release at column 200 of the default region select this,
# and over that square a press at (200, 200) and a release at column 300 select the edge of the
# period-2 bulb.
SELECTED_REGION = ("-1.5", "0", "1")
INNER_REGION = ("-1", "0.25", "0.25")
WHITE = (255, 255, 255)
AQUA = bytes((0, 255, 255))

# The background gradient, (row, (red, green, blue)), of the main window (407 rows) and of the
# About box (213 rows).
MAIN_GRADIENT = [(0, (25, 12, 255)), (1, (25, 12, 254)), (203, (12, 6, 127)),
                 (405, (0, 0, 1)), (406, (0, 0, 0))]
ABOUT_GRADIENT = [(0, (25, 12, 255)), (1, (25, 12, 253)), (106, (12, 6, 128)), (212, (0, 0, 1))]

# The columns of the default region that lie left of -2.
EARLY_COLUMNS = 50


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


class Expected:
    """The reference pictures of a scenario, computed in the background while it runs."""

    def __init__(self, render_tool, directory):
        self.render_tool = render_tool
        self.directory = directory
        self.jobs = {}

    def request(self, region, limit):
        key = (*region, str(limit))
        if key not in self.jobs:
            path = os.path.join(self.directory, "expected-%d.ppm" % len(self.jobs))
            self.jobs[key] = (path, subprocess.Popen([self.render_tool, *key, path]))

    def picture(self, region, limit):
        self.request(region, limit)
        path, job = self.jobs[(*region, str(limit))]
        expect(job.wait(timeout=HANG_SECONDS) == 0, f"render_picture {region} {limit} failed")
        with open(path, "rb") as f:
            return Picture.from_ppm(f.read())

    def stop(self):
        for _, job in self.jobs.values():
            if job.poll() is None:
                job.kill()
                job.wait()


class Ostrilo:
    """The program running on a desktop, seen through its main window."""

    def __init__(self, desktop, program, directory, scale=1, arguments=(), others=()):
        """Starts the program with these arguments; others are the main windows of programs
        that run beside it on the desktop."""
        self.desktop = desktop
        self.scale = scale
        self.directory = directory
        self.completed_status = None
        self.others = list(others)
        extra = {}
        if scale != 1:
            extra["QT_SCALE_FACTOR"] = str(scale)
        self.process = subprocess.Popen([program, *arguments], cwd=directory,
                                        stdin=subprocess.DEVNULL,
                                        env=desktop.environment(**extra))

        def main_window():
            expect(self.alive(), f"the program ended at start with exit code {self.process.poll()}")
            return [w for w in desktop.visible_windows(MAIN_TITLE) if w not in self.others]
        found = wait_until(main_window, "the main window titled Ostrilo")
        expect(len(found) == 1, f"one main window expected, found {found}")
        self.window = found[0]

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    # Places, scaled to the display.
    def rect(self, rect):
        return tuple(v * self.scale for v in rect)

    def centre(self, rect):
        left, top, width, height = self.rect(rect)
        return left + width // 2, top + height // 2

    def picture_point(self, x, y):
        """The client position of picture pixel (x, y)."""
        return (PICTURE[0] + x) * self.scale, (PICTURE[1] + y) * self.scale

    # Actions.
    def press(self, button):
        self.desktop.click(self.window, *self.centre(BUTTONS[button]))

    def type_limit(self, text):
        """Selects all of Edit3's text with a triple click and types over it."""
        self.desktop.click(self.window, *self.centre(EDIT3), clicks=3)
        self.desktop.type(text)

    def drag(self, start, end):
        self.desktop.drag(self.window, self.picture_point(*start), self.picture_point(*end))

    # Reading the screen.
    def screen(self):
        return self.desktop.capture(self.window)

    def picture_on(self, screen):
        return screen.crop(*self.rect(PICTURE))

    def status_on(self, screen):
        return screen.crop(*self.rect(STATUS))

    def buttons_enabled_on(self, screen):
        """For each button, whether it is drawn enabled: only an enabled caption is black."""
        def inked(rect):
            left, top, width, height = self.rect(rect)
            inside = screen.crop(left + 2, top + 2, width - 4, height - 4)
            return any(max(colour) < 60 for colour in inside.colours())

        return {name: inked(rect) for name, rect in BUTTONS.items()}

    def screen_picture(self, expected):
        """How the expected picture looks on the screen: scaled, with the collapsed rubber band,
        a white dot, on its top-left pixel."""
        return expected.with_pixel(0, 0, WHITE).scaled(self.scale)

    def focus_shown_on(self, screen):
        """The controls that show the keyboard focus on the screen: those with pixels of the
        focus frame's blue (a text box's selection is of that blue too)."""
        def framed(rect):
            return any(g >= 80 and b >= g + 20 and r + 40 <= g
                       for r, g, b in screen.crop(*self.rect(rect)).colours())

        return {name for name, rect in FOCUSABLE.items() if framed(rect)}

    def wait_for_focus_shown(self, name):
        last = {}

        def shown():
            last["shown"] = self.focus_shown_on(self.screen())
            return last["shown"] == {name}

        try:
            wait_until(shown, f"the focus to show on {name} alone")
        except AssertionError as failure:
            raise AssertionError(f"{failure}; it shows on {sorted(last.get('shown', []))}")

    def wait_for_keyboard(self):
        """Waits until the main window is the active one and has the keyboard."""
        def keyboard():
            active = self.desktop.window_manager is None or \
                self.desktop.active_window() == self.window
            return active and self.desktop.focused_window() == self.window
        wait_until(keyboard, "the main window to be active with the keyboard")

    def wait_for_band(self, picture, corner, side):
        """Waits until the rubber band reaches the far corner of the square of this side that
        hangs from the corner (in picture pixels) over the picture, and returns the picture shown.
        Only pixels off the picture count; whether they lie on the outline is the caller's check.
        At scale 1."""
        right, bottom = corner[0] + side - 1, corner[1] + side - 1

        def band_shown():
            shown = self.picture_on(self.screen())
            changed = shown.differences(picture)
            if any(x == right for x, _ in changed) and any(y == bottom for _, y in changed):
                return shown
            return None

        return wait_until(band_shown, "the rubber band to be drawn")

    def wait_for_render(self, expected, what, guard=None):
        """Waits until the render has ended with the expected picture on the screen, "Completed."
        in the status line and every button enabled, and returns that screen. A guard, if any, is
        called at each look, and fails the wait at once on something that must not happen."""
        want = self.screen_picture(expected)
        last = {}

        def finished():
            if guard is not None:
                guard()
            screen = last["screen"] = self.screen()
            enabled = self.buttons_enabled_on(screen)
            if not all(enabled.values()) or self.picture_on(screen) != want:
                return None
            status = self.status_on(screen)
            seen, last["status"] = last.get("status"), status
            if self.completed_status is None:
                # The first finished render teaches the look of "Completed."; it is aqua on black.
                # A capture may catch the label half repainted, so the look is learnt only once
                # two captures in a row agree on it.
                if AQUA not in status.colours() or status != seen:
                    return None
                self.completed_status = status
            return screen if status == self.completed_status else None

        try:
            return wait_until(finished, what)
        except AssertionError:
            screen = last.get("screen")
            if screen is not None:
                wrong = len(self.picture_on(screen).differences(want))
                status = ("not learnt" if self.completed_status is None else
                          "as learnt" if self.status_on(screen) == self.completed_status else
                          "unlike the learnt look of Completed.")
                raise AssertionError(f"{what}: {wrong} picture pixels differ, buttons enabled: "
                                     f"{self.buttons_enabled_on(screen)}, status {status}")
            raise

    def wait_for_box(self, title, guard=None):
        """Waits for a second top-level window with this title to appear and take the keyboard
        focus, and returns it. A guard works as in wait_for_render."""
        def shown():
            if guard is not None:
                guard()
            return [w for w in self.desktop.visible_windows(title)
                    if w != self.window and w not in self.others]

        boxes = wait_until(shown, f"a box titled {title!r}")
        expect(len(boxes) == 1, f"one box titled {title!r} expected, found {boxes}")
        wait_until(lambda: self.desktop.focused_window() == boxes[0],
                   f"the box titled {title!r} to take the focus")
        return boxes[0]

    def confirm_box(self, box, title):
        """Closes a box with Enter, as its default button."""
        self.desktop.key("Return")
        wait_until(lambda: box not in self.desktop.visible_windows(title),
                   f"the box titled {title!r} to close")

    def wait_for_exit(self):
        try:
            return self.process.wait(timeout=HANG_SECONDS)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program still runs {HANG_SECONDS} s after it was told to end")


def gradient_colour(row, height):
    """The background's colour in a row of a window of this height."""
    level = (height - row) * 255 // height
    return (level // 10, level // 20, level)


def check_gradient(screen, rows, columns, what):
    for row, colour in rows:
        for x in columns:
            expect(screen.pixel(x, row) == colour,
                   f"{what}: pixel ({x}, {row}) is {screen.pixel(x, row)}, expected {colour}")


def check_same(actual, wanted, what):
    expect((actual.width, actual.height) == (wanted.width, wanted.height),
           f"{what}: {actual.width} x {actual.height}, expected {wanted.width} x {wanted.height}")
    wrong = actual.differences(wanted)
    expect(not wrong, f"{what}: {len(wrong)} pixels differ, the first at {wrong[:1]}")


def check_placed(desktop, window, size, what):
    """Checks a window's client size, and that at its first show its outer frame (the window
    itself on a bare desktop) lies centred on the screen, title bar included. A window manager's
    frame must agree with the frame extents it reports."""
    _, _, width, height = desktop.geometry(window)
    expect((width, height) == size,
           f"{what}: client area {width} x {height}, expected {size[0]} x {size[1]}")

    def placement():
        left, top, width, height = desktop.geometry(window)
        e_left, e_right, e_top, e_bottom = desktop.frame_extents(window)
        outer = desktop.outer_geometry(window)
        framed = (left - e_left, top - e_top, width + e_left + e_right, height + e_top + e_bottom)
        centred = ((SCREEN_WIDTH - outer[2]) // 2, (SCREEN_HEIGHT - outer[3]) // 2)
        return outer, framed, centred

    last = [placement()]
    if desktop.window_manager is not None:
        # A window learns the size of its frame only after the manager has framed it, and
        # centres itself again then.
        def settled():
            outer, framed, centred = last[0] = placement()
            return outer == framed and outer[:2] == centred
        try:
            wait_until(settled, f"{what} to be centred with its frame")
        except AssertionError:
            pass  # told below, with the numbers
        expect(desktop.frame_extents(window)[2] > 0,
               f"{what}: {desktop.window_manager} reports no title bar")
    outer, framed, centred = last[0]
    expect(outer == framed, f"{what}: frame at {outer}, but its client area and frame extents "
                            f"{desktop.frame_extents(window)} make {framed}")
    expect(outer[:2] == centred,
           f"{what}: frame {outer[2]} x {outer[3]} at {outer[:2]}, not centred at {centred}")


def saved_picture(app, name):
    path = os.path.join(app.directory, name)
    expect(os.path.isfile(path), f"{name} was not written")
    with open(path, "rb") as f:
        return Picture.from_bmp(f.read())


def save_and_confirm(app, name):
    """Clicks Save, confirms its box with Enter and returns the picture saved in the file."""
    app.press("Save")
    app.confirm_box(app.wait_for_box(MAIN_TITLE), MAIN_TITLE)
    return saved_picture(app, name)


# Scenarios.

def scenario_session(desktop, expected, program, directory):
    """A whole session: render, select, zoom with a new limit, save, About, Exit."""
    expected.request(DEFAULT_REGION, 1000)
    expected.request(SELECTED_REGION, 300)
    app = Ostrilo(desktop, program, directory)
    try:
        check_placed(desktop, app.window, MAIN_SIZE, "the main window")
        wait_until(lambda: app.screen().pixel(1, 0) == MAIN_GRADIENT[0][1],
                   "the main window to be painted")
        fresh = app.screen()
        check_gradient(fresh, MAIN_GRADIENT, range(1, 4), "main window background")
        expect(set(app.picture_on(fresh).data) == {0},
               "the picture is not black before the first render")

        app.press("Reset")
        default = expected.picture(DEFAULT_REGION, 1000)
        app.wait_for_render(default, "the default region at limit 1000")

        # While the button is held the rubber band follows the pointer; after the release it
        # outlines the 100 x 100 selection in white and the picture beneath is untouched.
        app.drag((100, 100), (200, 100))
        shown = app.wait_for_band(default, (100, 100), 100)
        changed = shown.differences(default)
        off_outline = [(x, y) for x, y in changed
                       if not (100 <= x <= 199 and 100 <= y <= 199 and
                               (x in (100, 199) or y in (100, 199)))]
        expect(not off_outline, f"the band covers pixels off its outline: {off_outline[:5]}")
        expect(all(shown.pixel(x, y) == WHITE for x, y in changed), "the band is not white")
        expect(len(changed) > 100, f"the band's outline shows only {len(changed)} pixels")

        app.type_limit("300")
        app.press("Zoom")
        zoomed = expected.picture(SELECTED_REGION, 300)
        screen = app.wait_for_render(zoomed, "the selected square at limit 300")

        saved = save_and_confirm(app, "zelt-1.bmp")
        expect(os.listdir(directory) == ["zelt-1.bmp"],
               f"the working directory holds {sorted(os.listdir(directory))}")
        check_same(saved, zoomed, "zelt-1.bmp against the render")
        check_same(saved.with_pixel(0, 0, WHITE), app.picture_on(screen),
                   "zelt-1.bmp against the screen")

        app.press("About")
        about = app.wait_for_box(ABOUT_TITLE)
        check_placed(desktop, about, ABOUT_SIZE, "the About box")
        wait_until(lambda: desktop.capture(about).pixel(2, 0) == ABOUT_GRADIENT[0][1],
                   "the About box to be painted")
        check_gradient(desktop.capture(about), ABOUT_GRADIENT, range(2, 4), "About box background")
        app.confirm_box(about, ABOUT_TITLE)

        app.press("Exit")
        expect(app.wait_for_exit() == 0, "Exit ended the program with a non-zero exit code")
    finally:
        app.stop()


def scenario_bad_limit(desktop, expected, program, directory):
    """A limit that is not a number is reported in the error box; the window stays usable, and a
    close request from the title bar ends the program."""
    expected.request(DEFAULT_REGION, 1000)
    expected.request(DEFAULT_REGION, 500)
    app = Ostrilo(desktop, program, directory)
    try:
        app.press("Reset")
        default = expected.picture(DEFAULT_REGION, 1000)
        app.wait_for_render(default, "the default region at limit 1000")

        app.type_limit("abc")
        app.press("Zoom")
        app.confirm_box(app.wait_for_box(ERROR_TITLE), ERROR_TITLE)
        app.wait_for_render(default, "the unchanged picture after the error")

        app.type_limit("500")
        app.press("Zoom")
        app.wait_for_render(expected.picture(DEFAULT_REGION, 500), "the default region at 500")

        desktop.request_close(app.window)
        expect(app.wait_for_exit() == 0,
               "a close request ended the program with a non-zero exit code")
    finally:
        app.stop()


def scenario_close_during_render(desktop, expected, program, directory):
    """During a render that would run for hours the window still repaints what another window
    uncovers, and a close request ends the program at once."""
    expected.request(DEFAULT_REGION, 1000)
    app = Ostrilo(desktop, program, directory)
    try:
        app.type_limit("2000000000")
        app.press("Reset")

        # Left of -2 every point escapes within a few passes, so the first columns are drawn at
        # once and look as they do at any limit; the render then lingers for hours further right.
        early = expected.picture(DEFAULT_REGION, 1000).crop(0, 0, EARLY_COLUMNS, 400)

        def early_columns_shown():
            screen = app.screen()
            shown = app.picture_on(screen).crop(0, 0, EARLY_COLUMNS, 400)
            return screen if shown == early.with_pixel(0, 0, WHITE) else None

        screen = wait_until(early_columns_shown, "the first columns of the render")
        expect(not any(app.buttons_enabled_on(screen).values()),
               "the buttons are enabled during the render")
        expect(AQUA in app.status_on(screen).colours(), "the status line is empty while rendering")

        left, top, _, _ = desktop.geometry(app.window)
        with desktop.covered(left, top, 200, 407, pixel=0xFF00FF):
            # Only a window that really hid the picture makes its repaint tell something.
            x, y = app.picture_point(10, 10)
            wait_until(lambda: desktop.capture("root").pixel(left + x, top + y) == (255, 0, 255),
                       "the other window to hide the picture")

        def uncovered_repainted():
            screen = early_columns_shown()
            background = all(screen.pixel(x, y) == gradient_colour(y, 407)
                             for y in range(407) for x in range(4)) if screen else False
            return screen if background else None

        wait_until(uncovered_repainted, "the uncovered picture and background to be repainted")
        expect(app.alive() and not any(app.buttons_enabled_on(app.screen()).values()),
               "the render with limit 2000000000 ended already")

        desktop.request_close(app.window)
        started = time.monotonic()
        code = app.wait_for_exit()
        print(f"the program ended {time.monotonic() - started:.2f} s after the close request")
        expect(code == 0, f"a close request during a render gave exit code {code}")
    finally:
        app.stop()


def scenario_scaled(desktop, expected, program, directory):
    """At display scale 2 the window doubles, the picture is shown sharp at twice its size, the
    selection still maps to picture pixels and saved files stay 400 x 400."""
    expected.request(DEFAULT_REGION, 1000)
    expected.request(SELECTED_REGION, 1000)
    app = Ostrilo(desktop, program, directory, scale=2)
    try:
        _, _, width, height = desktop.geometry(app.window)
        expect((width, height) == (1198, 814),
               f"client area {width} x {height}, expected 1198 x 814")

        app.press("Reset")
        app.wait_for_render(expected.picture(DEFAULT_REGION, 1000), "the default region, scaled")
        app.drag((100, 100), (200, 100))
        app.press("Zoom")
        zoomed = expected.picture(SELECTED_REGION, 1000)
        app.wait_for_render(zoomed, "the selected square, scaled")

        saved = save_and_confirm(app, "zelt-1.bmp")
        check_same(saved, zoomed, "zelt-1.bmp against the render")

        app.press("Exit")
        expect(app.wait_for_exit() == 0, "Exit ended the program with a non-zero exit code")
    finally:
        app.stop()


def scenario_focus(desktop, expected, program, directory):
    """After a render, and after a render refused for a bad limit, the keyboard focus is back on
    the button that asked for it: Space then does what the click did, and never saves."""
    for region in (DEFAULT_REGION, SELECTED_REGION, INNER_REGION):
        expected.request(region, 1000)
    app = Ostrilo(desktop, program, directory)

    def nothing_saved():
        expect(not os.listdir(directory), f"Space saved the picture: {os.listdir(directory)}")

    try:
        app.press("Reset")
        default = expected.picture(DEFAULT_REGION, 1000)
        app.wait_for_render(default, "the default region")

        # With the focus on Reset, Space draws the default region again, which takes the
        # selected square away, instead of zooming into the square.
        app.drag((100, 100), (200, 100))
        app.wait_for_band(default, (100, 100), 100)
        desktop.key("space")
        app.wait_for_render(default, "the default region again, drawn by Space on Reset",
                            guard=nothing_saved)

        # With the focus on Zoom, Space right after the zoom draws the same square again;
        # then, with a smaller square selected, Space zooms into that one.
        app.drag((100, 100), (200, 100))
        app.wait_for_band(default, (100, 100), 100)
        app.press("Zoom")
        app.wait_for_render(expected.picture(SELECTED_REGION, 1000), "the selected square")
        desktop.key("space")
        app.drag((200, 200), (300, 200))
        desktop.key("space")
        app.wait_for_render(expected.picture(INNER_REGION, 1000),
                            "the square selected in the zoomed picture, drawn by Space on Zoom",
                            guard=nothing_saved)

        # A limit that is not a number refuses the render, and the focus stays on Zoom: Tab
        # moves it to Save (from Reset it would reach Zoom), where the focus frame shows now
        # that the keyboard moved it. Shift+Tab back to Zoom, and Space is refused again.
        app.type_limit("abc")
        app.press("Zoom")
        app.confirm_box(app.wait_for_box(ERROR_TITLE, guard=nothing_saved), ERROR_TITLE)
        app.wait_for_keyboard()
        desktop.key("Tab")
        app.wait_for_focus_shown("Save")
        desktop.key("shift+Tab")
        app.wait_for_focus_shown("Zoom")
        desktop.key("space")
        app.confirm_box(app.wait_for_box(ERROR_TITLE, guard=nothing_saved), ERROR_TITLE)
        app.wait_for_keyboard()
        app.wait_for_focus_shown("Zoom")
        nothing_saved()

        app.press("Exit")
        expect(app.wait_for_exit() == 0, "Exit ended the program with a non-zero exit code")
    finally:
        app.stop()


# The corner, limit and magnification boxes with their labels: a view's texts as shown.
TEXT_BOXES = (408, 28, 190, 256)
# A limit at which the default region would take hours: orbits at the edge of the main cardioid
# neither escape nor settle.
ENDLESS_LIMIT = "2147483647"


def scenario_stop_and_history(desktop, expected, program, directory):
    """Escape stops a render that would run for hours, and the window works on. Going back and
    forward, with Alt+arrows and with the mouse's side buttons, shows the views of this run again,
    exactly, with their texts and limits. (The stopped render is the first view; the ends of the
    history are the window tests' business.)"""
    views = {"default": (DEFAULT_REGION, 1000), "selected": (SELECTED_REGION, 1000),
             "inner": (INNER_REGION, 2000)}
    for region, limit in views.values():
        expected.request(region, limit)
    app = Ostrilo(desktop, program, directory)

    def picture_of(name):
        return expected.picture(*views[name])

    def side_button(number):
        desktop.xdotool("mousemove", "--window", app.window, *app.centre(PICTURE),
                        "click", number)

    try:
        app.type_limit(ENDLESS_LIMIT)
        app.press("Reset")
        wait_until(lambda: app.picture_on(app.screen()).pixel(1, 0) != (0, 0, 0),
                   "the first columns of a render that would take hours")
        pressed = time.monotonic()
        desktop.key("Escape")
        wait_until(lambda: all(app.buttons_enabled_on(app.screen()).values()),
                   "Escape to stop the render")
        # How fast is measured here and reported, not judged: on a busy machine it varies.
        print(f"the render stopped {time.monotonic() - pressed:.3f} s after Escape")
        stopped = app.picture_on(app.screen())
        expect(all(stopped.pixel(PICTURE[2] - 1, y) == (0, 0, 0) for y in range(PICTURE[3])),
               "the last column was drawn: the render did not stop")

        # The window works on: the default region at 1000 is exact.
        app.type_limit("1000")
        app.press("Reset")
        shown = {"default": app.wait_for_render(picture_of("default"), "the default region")}
        app.drag((100, 100), (200, 100))
        app.wait_for_band(picture_of("default"), (100, 100), 100)
        app.press("Zoom")
        shown["selected"] = app.wait_for_render(picture_of("selected"), "the selected square")
        app.type_limit("2000")
        app.drag((200, 200), (300, 200))
        app.wait_for_band(picture_of("selected"), (200, 200), 100)
        app.press("Zoom")
        shown["inner"] = app.wait_for_render(picture_of("inner"), "the inner square at 2000")

        def expect_view(name, how):
            screen = app.wait_for_render(picture_of(name), f"{name} again, after {how}")
            check_same(screen.crop(*TEXT_BOXES), shown[name].crop(*TEXT_BOXES),
                       f"the texts of {name} after {how}")

        desktop.key("alt+Left")
        expect_view("selected", "Alt+Left")
        side_button(8)
        expect_view("default", "the mouse's Back button")
        desktop.key("alt+Right")
        expect_view("selected", "Alt+Right")
        side_button(9)
        expect_view("inner", "the mouse's Forward button")

        app.press("Exit")
        expect(app.wait_for_exit() == 0, "Exit ended the program with a non-zero exit code")
    finally:
        app.stop()


# The default region at this limit renders for a second or two: long enough to press keys during
# it, short enough to wait for.
LONG_LIMIT = "30000000"


def scenario_held_keys(desktop, expected, program, directory):
    """Keys pressed during a render act after it exactly as they act when the window is idle:
    Alt+Left, Alt+Right and the keyboard's Back key go through the views of this run. Escape stops
    the render and drops what was held with it."""
    default, selected = (DEFAULT_REGION, 1000), (SELECTED_REGION, 1000)
    for region, limit in (default, selected):
        expected.request(region, limit)
    app = Ostrilo(desktop, program, directory)

    def rendering():
        return not all(app.buttons_enabled_on(app.screen()).values())

    def during_long_render(start, keys, what):
        """Starts a long render, presses the keys while it runs, and says whether they came
        before it ended (on a very fast machine they may not, and then prove nothing)."""
        start()
        wait_until(rendering, f"the long render of {what} to start")
        # Meanwhile the focus rests on the window: no box shows a caret or a focus frame.
        focus = app.focus_shown_on(app.screen())
        expect(not focus, f"during the render of {what} the focus shows on {sorted(focus)}")
        desktop.key(*keys)
        if not rendering():
            print(f"{what}: the render ended before the keys could be held")

    try:
        app.type_limit("1000")
        app.press("Reset")
        shown = {"default": app.wait_for_render(expected.picture(*default), "the default region")}
        app.type_limit(LONG_LIMIT)
        app.press("Reset")
        wait_until(rendering, "the long render to start")
        wait_until(lambda: not rendering(), "the long render to end")
        app.type_limit("1000")
        app.drag((100, 100), (200, 100))
        app.wait_for_band(expected.picture(*default), (100, 100), 100)
        app.press("Zoom")
        shown["selected"] = app.wait_for_render(expected.picture(*selected), "the selected square")
        # The views are now: default at 1000, default at the long limit, selected at 1000.

        def expect_view(name, view, how):
            screen = app.wait_for_render(expected.picture(*view), f"{name} after {how}")
            check_same(screen.crop(*TEXT_BOXES), shown[name].crop(*TEXT_BOXES),
                       f"the texts of {name} after {how}")

        during_long_render(lambda: desktop.key("alt+Left"), ["alt+Right"], "Alt+Right")
        expect_view("selected", selected, "Alt+Right held during a render")
        during_long_render(lambda: desktop.key("alt+Left"), ["alt+Left"], "Alt+Left")
        expect_view("default", default, "Alt+Left held during a render")
        during_long_render(lambda: desktop.key("alt+Right"), ["XF86Back"], "Back")
        expect_view("default", default, "Back held during a render")

        # Escape stops a render and drops the keys held with it: two Alt+Left pressed during a
        # render that ends only by Escape would go back to the selected square and then to the
        # default region, whose exact picture must not appear.
        app.drag((100, 100), (200, 100))
        app.wait_for_band(expected.picture(*default), (100, 100), 100)
        app.press("Zoom")
        app.wait_for_render(expected.picture(*selected), "the selected square again")
        app.type_limit(ENDLESS_LIMIT)
        app.press("Reset")
        wait_until(rendering, "the endless render to start")
        desktop.key("alt+Left", "alt+Left", "Escape")
        wait_until(lambda: not rendering(), "Escape to stop the render")
        quiet_until = time.monotonic() + 3
        while time.monotonic() < quiet_until:
            expect(not rendering(), "a key held before Escape started another render")
            time.sleep(0.2)
        expect(app.picture_on(app.screen()) != app.screen_picture(expected.picture(*default)),
               "the keys held before Escape went back through the views")

        app.press("Exit")
        expect(app.wait_for_exit() == 0, "Exit ended the program with a non-zero exit code")
    finally:
        app.stop()


def motif_hints(desktop, window):
    """The functions and the decorations a window asks of the window manager in _MOTIF_WM_HINTS,
    as sets of names."""
    hints = desktop.property(window, "_MOTIF_WM_HINTS")
    expect(hints is not None and len(hints) >= 3, f"window {window} has no _MOTIF_WM_HINTS")
    flags, functions, decorations = hints[:3]
    expect(flags & Desktop.MOTIF_FUNCTIONS_SET and flags & Desktop.MOTIF_DECORATIONS_SET,
           f"_MOTIF_WM_HINTS {hints} leave the functions or decorations to the window manager")
    return ({name for name, bit in Desktop.MOTIF_FUNCTION.items() if functions & bit},
            {name for name, bit in Desktop.MOTIF_DECORATION.items() if decorations & bit})


def check_fixed(desktop, window, size, what):
    """Checks that the window manager offers no maximise for a window, and that asking it to
    maximise the window anyway leaves its size alone."""
    actions = desktop.property(window, "_NET_WM_ALLOWED_ACTIONS") or []
    expect(actions, f"{what}: no _NET_WM_ALLOWED_ACTIONS")
    maximise = [action for action in actions if "MAXIMIZE" in action]
    expect(not maximise, f"{what}: {desktop.window_manager} allows {maximise}")

    desktop.request_state(window, True, "_NET_WM_STATE_MAXIMIZED_VERT",
                          "_NET_WM_STATE_MAXIMIZED_HORZ")
    desktop.settle()
    _, _, width, height = desktop.geometry(window)
    expect((width, height) == size,
           f"{what}: {width} x {height} after a request to maximise, expected {size[0]} x {size[1]}")
    state = desktop.property(window, "_NET_WM_STATE") or []
    expect(not [s for s in state if "MAXIMIZED" in s], f"{what}: maximised, {state}")


def scenario_dialog(desktop, expected, program, directory):
    """Under a window manager: both windows keep their size, the About box is a modal dialog of
    the main window with only a close box that stays above it, and when the box closes, by its
    button or its close box, the main window has the keyboard again."""
    expect(desktop.window_manager is not None, "this scenario needs a window manager")
    app = Ostrilo(desktop, program, directory)
    try:
        functions, decorations = motif_hints(desktop, app.window)
        expect({"close", "minimize"} <= functions and not {"all", "maximize"} & functions,
               f"the main window asks for the functions {sorted(functions)}")
        expect({"title", "minimize"} <= decorations and not {"all", "maximize"} & decorations,
               f"the main window asks for the decorations {sorted(decorations)}")
        check_fixed(desktop, app.window, MAIN_SIZE, "the main window")

        app.press("About")
        about = app.wait_for_box(ABOUT_TITLE)
        owner = desktop.property(about, "WM_TRANSIENT_FOR")
        expect(owner == [app.window], f"the About box is transient for {owner}, not the main "
                                      f"window {app.window}")
        types = desktop.property(about, "_NET_WM_WINDOW_TYPE") or []
        expect("_NET_WM_WINDOW_TYPE_DIALOG" in types, f"the About box is of the types {types}")
        state = desktop.property(about, "_NET_WM_STATE") or []
        expect("_NET_WM_STATE_MODAL" in state, f"the About box is not modal: {state}")
        functions, decorations = motif_hints(desktop, about)
        expect("close" in functions and not {"all", "minimize", "maximize"} & functions,
               f"the About box asks for the functions {sorted(functions)}")
        expect("title" in decorations and not {"all", "minimize", "maximize"} & decorations,
               f"the About box asks for the decorations {sorted(decorations)}")
        check_fixed(desktop, about, ABOUT_SIZE, "the About box")

        # A click on the main window leaves the box above it, with the keyboard.
        desktop.click(app.window, *app.picture_point(50, 50))
        desktop.settle()
        stacking = desktop.stacking()
        expect(app.window in stacking and about in stacking and
               stacking.index(about) > stacking.index(app.window),
               f"after a click on the main window {app.window} the stacking is {stacking}, "
               f"the About box {about}")
        expect(desktop.active_window() == about and desktop.focused_window() == about,
               f"after a click on the main window the active window is "
               f"{desktop.active_window()}, the focus on {desktop.focused_window()}")

        # Enter on its button closes it, and the main window has the keyboard again, with the
        # focus on About: Space opens the box again.
        app.confirm_box(about, ABOUT_TITLE)
        app.wait_for_keyboard()
        desktop.key("space")
        about = app.wait_for_box(ABOUT_TITLE)

        # Its close box does the same; then Tab and Space reach Exit.
        desktop.request_close(about)
        wait_until(lambda: about not in desktop.visible_windows(ABOUT_TITLE),
                   "the About box to close on a close request")
        app.wait_for_keyboard()
        desktop.key("Tab", "space")
        expect(app.wait_for_exit() == 0, "Exit ended the program with a non-zero exit code")
    finally:
        app.stop()


def scenario_keyboard(desktop, expected, program, directory):
    """A person without a mouse does it all: render, a new limit, zoom, save, About and Exit,
    moving with Tab and Shift+Tab and pressing Space and Enter."""
    expected.request(DEFAULT_REGION, 1000)
    expected.request(DEFAULT_REGION, 300)
    desktop.park_pointer()
    app = Ostrilo(desktop, program, directory)
    try:
        app.wait_for_keyboard()
        wait_until(lambda: app.screen().pixel(1, 0) == MAIN_GRADIENT[0][1],
                   "the main window to be painted")

        # The focus starts on Reset. The keys after Space come while the picture is drawn (or
        # after, on a fast machine) and act in their order once it is done: three Shift+Tab to
        # the limit box, Ctrl+A and the new limit.
        desktop.key("space", "shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a")
        desktop.type("300")
        app.wait_for_render(expected.picture(DEFAULT_REGION, 1000), "the default region")
        app.wait_for_focus_shown("Edit3")

        # Four Tab to Zoom, which draws the same region at the new limit and keeps the focus.
        desktop.key("Tab", "Tab", "Tab", "Tab")
        app.wait_for_focus_shown("Zoom")
        desktop.key("space")
        rendered = expected.picture(DEFAULT_REGION, 300)
        app.wait_for_render(rendered, "the default region at limit 300")
        app.wait_for_focus_shown("Zoom")

        # Tab to Save; Enter confirms the save.
        desktop.key("Tab")
        app.wait_for_focus_shown("Save")
        desktop.key("space")
        app.confirm_box(app.wait_for_box(MAIN_TITLE), MAIN_TITLE)
        check_same(saved_picture(app, "zelt-1.bmp"), rendered, "zelt-1.bmp against the render")
        app.wait_for_keyboard()
        app.wait_for_focus_shown("Save")

        # Two Tab to About; Enter closes the box, and the keyboard still works: Tab to Exit.
        desktop.key("Tab", "Tab")
        app.wait_for_focus_shown("About")
        desktop.key("space")
        about = app.wait_for_box(ABOUT_TITLE)
        wait_until(lambda: desktop.capture(about).pixel(2, 0) == ABOUT_GRADIENT[0][1],
                   "the About box to be painted")
        app.confirm_box(about, ABOUT_TITLE)
        app.wait_for_keyboard()
        desktop.key("Tab")
        app.wait_for_focus_shown("Exit")
        desktop.key("space")
        expect(app.wait_for_exit() == 0, "Exit ended the program with a non-zero exit code")
        expect(os.listdir(directory) == ["zelt-1.bmp"],
               f"the working directory holds {sorted(os.listdir(directory))}")
    finally:
        app.stop()


# The plane's arithmetic, to foresee the exact square a selection gives: the program forms the
# pixel-to-plane mapping and the selection's sums in double-extended (a 64-bit significand,
# rounded to nearest, ties to even) and narrows each result to a double once.

def extended(value):
    """A number rounded to double-extended, as a fraction."""
    value = fractions.Fraction(value)
    if value == 0:
        return value
    magnitude = abs(value)
    exponent = magnitude.numerator.bit_length() - magnitude.denominator.bit_length()
    if magnitude < fractions.Fraction(2) ** exponent:
        exponent -= 1
    unit = fractions.Fraction(2) ** (exponent - 63)
    units, rest = divmod(magnitude, unit)
    if 2 * rest > unit or (2 * rest == unit and units % 2 == 1):
        units += 1
    return units * unit if value > 0 else -units * unit


def plane_x(region, column):
    x, _, side = map(fractions.Fraction, region)
    step = fractions.Fraction(1 / PICTURE[2])
    return float(extended(extended(extended(column * side) * step) + x))


def plane_y(region, row):
    _, y, side = map(fractions.Fraction, region)
    step = fractions.Fraction(1 / PICTURE[3])
    return float(extended(extended(extended((PICTURE[3] - row) * side) * step) + y))


def selected_square(region, press, column):
    """The region, as texts that read back exactly, that a press at picture pixel press over
    this region and a release at this column select."""
    region = [float(v) for v in region]
    left, anchor_y = plane_x(region, press[0]), plane_y(region, press[1])
    side = float(extended(fractions.Fraction(plane_x(region, column)) - fractions.Fraction(left)))
    bottom = float(extended(fractions.Fraction(anchor_y) - fractions.Fraction(side)))
    return tuple(repr(v) for v in (left, bottom, side))


def shortest_text(value):
    """The shortest decimal that reads back to the double, written as the program writes it: in
    the fixed or the scientific form, whichever is shorter, fixed on a tie ("0.0001", "1e-05")."""
    sign, digits, exponent = decimal.Decimal(repr(float(value))).normalize().as_tuple()
    figures = "".join(map(str, digits))
    point = len(figures) + exponent  # the decimal point's place after the first figure's
    if point <= 0:
        fixed = "0." + "0" * -point + figures
    elif point >= len(figures):
        fixed = str(abs(int(value)))  # a whole number, written with all its digits
    else:
        fixed = figures[:point] + "." + figures[point:]
    power = point - 1
    scientific = (figures[0] + ("." + figures[1:] if len(figures) > 1 else "") +
                  "e" + ("-" if power < 0 else "+") + "%02d" % abs(power))
    text = fixed if len(fixed) <= len(scientific) else scientific
    return ("-" if sign else "") + text


def view_text(region, limit):
    """The text Ctrl+C copies for a view."""
    return "ostrilo --view " + " ".join(shortest_text(v) for v in region) + f" --limit {limit}"


# Off round numbers: no number of this selection of the default region reads back from its 15
# digits in the corner boxes, so only the exact numbers bring the view back.
ODD_PRESS, ODD_COLUMN = (171, 187), 203
# A text that is nearly a view, but with a side below 0.
NO_VIEW = "ostrilo --view -1.2 0.3 -0.05 --limit 300"


def tab_to_button(app):
    """Moves the keyboard focus on with Tab until it shows on a button, and returns the screen
    then: texts are compared with the focus away from their boxes, which it would frame."""
    app.wait_for_keyboard()
    last = {}

    def on_button():
        screen = app.screen()
        focus = last["focus"] = app.focus_shown_on(screen)
        if len(focus) == 1 and focus <= BUTTONS.keys():
            return screen
        app.desktop.key("Tab")
        return None

    try:
        return wait_until(on_button, "Tab to move the focus to a button")
    except AssertionError as failure:
        raise AssertionError(f"{failure}; it shows on {sorted(last.get('focus', []))}")


def scenario_views(desktop, expected, program, directory):
    """A view travels as text: the program opens at a view given on its command line, or named
    by a PNG file of its own, exactly as a Zoom to it would show it; Ctrl+C copies the view shown
    and Ctrl+V in another run of the program shows it again; a clipboard without a view is told,
    and changes nothing; bad arguments end the program before it opens a window."""
    limit = 250
    odd = selected_square(DEFAULT_REGION, ODD_PRESS, ODD_COLUMN)
    exact = tuple(float(v) for v in odd)
    expect(all(float("%.15g" % v) != v for v in exact),
           f"the view {odd} has a number that reads back from 15 digits")
    expected.request(odd, limit)
    expected.request(DEFAULT_REGION, limit)
    picture = expected.picture(odd, limit)
    copied = view_text(exact, limit)
    texts = {}
    servers = []
    first = second = None

    try:
        # Opened at the view: its exact picture, with the focus where a plain start puts it, on
        # Reset and in no box, so that Ctrl+C at once copies the view.
        first = Ostrilo(desktop, program, directory,
                        arguments=["--view", *odd, "--limit", str(limit)])
        texts["view"] = first.wait_for_render(picture, "the view given on the command line") \
            .crop(*TEXT_BOXES)
        first.wait_for_keyboard()
        desktop.key("ctrl+c")
        wait_until(lambda: desktop.clipboard() == copied,
                   f"the clipboard to hold {copied!r}; it holds {desktop.clipboard()!r}")

        # The texts and the limit box are those the same view shows after a Zoom: the square
        # selected over the default region, at the limit the command line gave.
        first.press("Reset")
        default = expected.picture(DEFAULT_REGION, limit)
        first.wait_for_render(default, f"the default region at the limit {limit} given")
        first.drag(ODD_PRESS, (ODD_COLUMN, ODD_PRESS[1]))
        first.wait_for_band(default, ODD_PRESS, ODD_COLUMN - ODD_PRESS[0])
        first.press("Zoom")
        zoomed = first.wait_for_render(picture, "the same square selected and zoomed into")
        check_same(texts["view"], zoomed.crop(*TEXT_BOXES),
                   "the texts of the view given against those after a Zoom to it")
        # With the focus on Zoom, Ctrl+C copies the same numbers.
        desktop.key("ctrl+c")
        wait_until(lambda: desktop.clipboard() == copied,
                   f"the clipboard to hold {copied!r} after the Zoom; it holds "
                   f"{desktop.clipboard()!r}")
        # The view given is the first page of the history.
        desktop.key("alt+Left")
        first.wait_for_render(default, "the default region, after Alt+Left")
        desktop.key("alt+Left")
        shown = first.wait_for_render(picture, "the view given, after two Alt+Left")
        check_same(shown.crop(*TEXT_BOXES), texts["view"], "the texts of the view given in the "
                                                           "history")

        # A second run, started plain, pastes the view that the first run still offers.
        second = Ostrilo(desktop, program, directory, others=[first.window])
        second.wait_for_keyboard()
        desktop.key("ctrl+v")
        shown = second.wait_for_render(picture, "the pasted view in the second run")
        check_same(shown.crop(*TEXT_BOXES), texts["view"], "the texts of the pasted view")
        # The second window lies over the first: a close request ends the first run.
        desktop.request_close(first.window)
        expect(first.wait_for_exit() == 0,
               "a close request ended the first run with a non-zero exit code")

        # A text that is no view: a box says so, and the view stays as it was, to the last bit.
        servers.append(desktop.serve_clipboard(NO_VIEW))
        second.wait_for_keyboard()
        desktop.key("ctrl+v")
        second.confirm_box(second.wait_for_box(ERROR_TITLE), ERROR_TITLE)
        shown = second.wait_for_render(picture, "the picture, unchanged after a paste of no view")
        check_same(shown.crop(*TEXT_BOXES), texts["view"],
                   "the texts after a paste of no view")
        second.wait_for_keyboard()
        desktop.key("ctrl+c")
        wait_until(lambda: desktop.clipboard() == copied,
                   f"the second run to copy {copied!r}; the clipboard holds "
                   f"{desktop.clipboard()!r}")
        second.press("Exit")
        expect(second.wait_for_exit() == 0, "Exit ended the second run with a non-zero exit code")

        # A PNG file of the command line names its view, which the window opens at.
        scenario_directory = os.path.dirname(directory)
        png = os.path.join(scenario_directory, "view.png")
        done = subprocess.run([program, "--render", *odd, "--limit", str(limit), "--output", png,
                               "--quiet"], capture_output=True, timeout=HANG_SECONDS)
        expect(done.returncode == 0, f"--render gave exit code {done.returncode}: "
                                     f"{done.stderr.decode(errors='replace')}")
        code, pixels = desktop.run("convert", png, "-depth", "8", "ppm:-")
        expect(code == 0, "ImageMagick could not read the PNG file written")
        check_same(Picture.from_ppm(pixels), picture, "the PNG file against the view's picture")
        third = Ostrilo(desktop, program, directory, arguments=["--view", png])
        try:
            third.wait_for_render(picture, "the view the PNG file names")
            check_same(tab_to_button(third).crop(*TEXT_BOXES), texts["view"],
                       "the texts of the PNG file's view")
            third.press("Exit")
            expect(third.wait_for_exit() == 0, "Exit ended the third run with a non-zero code")
        finally:
            third.stop()

        # Bad arguments, a PNG file that names no view and a view too small to magnify end the
        # program with exit code 2 and a message, before any part of its window starts.
        plain = os.path.join(scenario_directory, "plain.png")
        code, _ = desktop.run("convert", png, "-strip", plain)
        expect(code == 0, "ImageMagick could not write a PNG file without text")
        for arguments, what in ((["--view", "1", "2"], "two numbers"),
                                (["--view", plain], "a PNG file without a view"),
                                (["--view", "-0.5", "0", "1e-320"], "a side too small")):
            with desktop.windows_created() as created:
                done = subprocess.run([program, *arguments], cwd=directory, env=desktop.environment(),
                                      stdin=subprocess.DEVNULL, capture_output=True,
                                      timeout=HANG_SECONDS)
            errors = done.stderr.decode(errors="replace")
            expect(done.returncode == 2, f"--view with {what} gave exit code {done.returncode}")
            lines = errors.splitlines()
            expect(len(lines) >= 2 and lines[0].startswith("ostrilo: ") and
                   lines[1].startswith("usage: "),
                   f"--view with {what} printed {errors!r}, not a message and the usage")
            expect(not done.stdout, f"--view with {what} printed {done.stdout!r} on its output")
            expect(not created, f"--view with {what} created the windows {created}")
        expect(not os.listdir(directory),
               f"the working directory holds {sorted(os.listdir(directory))}")
    finally:
        for server in servers:
            server.kill()
            server.wait()
        for app in (first, second):
            if app is not None:
                app.stop()


class WaylandOstrilo(Ostrilo):
    """The program on weston's Wayland display, seen in weston's screen. A Wayland program does
    not learn, or tell, where its window is: it is found by how it looks."""

    def __init__(self, weston, program, directory, errors_path):
        self.desktop = weston.desktop
        self.weston = weston
        self.scale = 1
        self.directory = directory
        self.completed_status = None
        self.window = None
        self.others = []
        self.origin = None
        with open(errors_path, "wb") as errors:
            self.process = subprocess.Popen([program], cwd=directory, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=errors,
                                            env=weston.environment())

    def find(self, look, what):
        """Waits until the screen shows this look, and returns its place."""
        def shown():
            expect(self.alive(), f"the program ended with exit code {self.process.poll()}")
            return self.weston.screen().find(look)
        return wait_until(shown, what)

    def screen(self):
        return self.weston.screen().crop(*self.origin, *MAIN_SIZE)

    def title_active(self):
        """Whether the title bar that Qt draws above the main window shows it active: its title
        is then drawn in black, else in grey. The title lies in the middle of the bar."""
        left, top = self.origin
        bar = self.weston.screen().crop(left + 200, max(0, top - 25), 200, min(top, 20))
        return any(max(colour) < 80 for colour in bar.colours())


def scenario_wayland(desktop, expected, program, directory):
    """The program natively on a Wayland display: at start, and its About box, look as on X to
    the pixel; it renders, copies a view through the compositor's clipboard and pastes it back
    exactly, opens and closes the About box from the keyboard, and Exit ends it cleanly."""
    expected.request(DEFAULT_REGION, 1000)
    expected.request(DEFAULT_REGION, 300)

    # The looks on X first, on the same desktop, with the pointer away from both windows.
    desktop.park_pointer()
    app = Ostrilo(desktop, program, directory)
    try:
        wait_until(lambda: app.screen().pixel(1, 0) == MAIN_GRADIENT[0][1],
                   "the main window to be painted on X")
        start_look = app.screen()
        check_gradient(start_look, MAIN_GRADIENT, range(1, 4), "main window background on X")
        expect(set(app.picture_on(start_look).data) == {0}, "the picture on X is not black")
        app.press("About")
        about = app.wait_for_box(ABOUT_TITLE)
        wait_until(lambda: desktop.capture(about).pixel(2, 0) == ABOUT_GRADIENT[0][1],
                   "the About box to be painted on X")
        desktop.park_pointer()
        about_look = desktop.capture(about)
        app.confirm_box(about, ABOUT_TITLE)
        desktop.request_close(app.window)
        expect(app.wait_for_exit() == 0, "a close request on X gave a non-zero exit code")
    finally:
        app.stop()

    # Weston's files, and what the program prints, go beside the working directory.
    scenario_directory = os.path.dirname(directory)
    errors_path = os.path.join(scenario_directory, "wayland-stderr.txt")
    with Weston(desktop, scenario_directory) as weston:
        app = WaylandOstrilo(weston, program, directory, errors_path)
        try:
            app.origin = app.find(start_look, "the main window's start, as on X, on Wayland")
            expect(not desktop.visible_windows(MAIN_TITLE), "the program opened an X window")

            # Space on Reset, where the focus starts.
            desktop.key("space")
            default = expected.picture(DEFAULT_REGION, 1000)
            app.wait_for_render(default, "the default region on Wayland")

            # The keyboard alone: three Shift+Tab to the limit box, a new limit, four Tab and
            # Space on Zoom. Ctrl+C there copies that view; back in the limit box the old limit,
            # three Tab and Space on Reset leave it; Ctrl+V brings it back exactly, with its
            # texts and its limit. The focus then rests on Reset.
            desktop.key("shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a")
            desktop.type("300")
            desktop.key("Tab", "Tab", "Tab", "Tab")
            app.wait_for_focus_shown("Zoom")
            desktop.key("space")
            other = expected.picture(DEFAULT_REGION, 300)
            copied = app.wait_for_render(other, "the default region at 300 on Wayland")
            desktop.key("ctrl+c", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a")
            desktop.type("1000")
            desktop.key("Tab", "Tab", "Tab")
            app.wait_for_focus_shown("Reset")
            desktop.key("space")
            app.wait_for_render(default, "the default region at 1000 again on Wayland")
            desktop.key("ctrl+v")
            pasted = app.wait_for_render(other, "the pasted view on Wayland")
            check_same(pasted.crop(*TEXT_BOXES), copied.crop(*TEXT_BOXES),
                       "the texts of the pasted view on Wayland")

            # Four Tab to About; Enter closes the box, and the main window is active again.
            desktop.key("Tab", "Tab", "Tab", "Tab")
            app.wait_for_focus_shown("About")
            desktop.key("space")
            app.find(about_look, "the About box, as on X, on Wayland")
            desktop.key("Return")
            wait_until(lambda: weston.screen().find(about_look) is None,
                       "the About box to close on Wayland")
            wait_until(app.title_active, "the main window to be active again on Wayland")

            desktop.key("Tab")
            app.wait_for_focus_shown("Exit")
            desktop.key("space")
            expect(app.wait_for_exit() == 0, "Exit on Wayland gave a non-zero exit code")
            with open(errors_path, errors="replace") as errors:
                printed = errors.read()
            expect(not printed, f"the program printed on standard error: {printed[:500]!r}")
        except Exception:
            messages = weston.log()[-2000:]
            if messages:
                sys.stderr.write("weston's log:\n" + messages)
            raise
        finally:
            app.stop()


SCENARIOS = {
    "session": scenario_session,
    "bad_limit": scenario_bad_limit,
    "close_during_render": scenario_close_during_render,
    "scaled": scenario_scaled,
    "focus": scenario_focus,
    "stop_and_history": scenario_stop_and_history,
    "held_keys": scenario_held_keys,
    "dialog": scenario_dialog,
    "keyboard": scenario_keyboard,
    "wayland": scenario_wayland,
    "views": scenario_views,
}


def display_range():
    text = os.environ.get("OSTRILO_E2E_DISPLAYS", "71-79")
    first, _, last = text.partition("-")
    return list(range(int(first), int(last or first) + 1))


def main():
    # A test runner that gives up on the test sends SIGTERM; the clean-up below still runs.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("terminated"))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True, help="the ostrilo executable")
    parser.add_argument("--render", required=True, help="the render_picture tool")
    parser.add_argument("--window-manager", choices=sorted(Desktop.WINDOW_MANAGERS),
                        help="run the desktop with this window manager")
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    render = os.path.abspath(args.render)

    with tempfile.TemporaryDirectory(prefix="ostrilo-e2e-") as directory:
        expected = Expected(render, directory)
        workdir = os.path.join(directory, "work")
        os.mkdir(workdir)
        os.environ["XDG_RUNTIME_DIR"] = os.path.join(directory, "runtime")
        os.mkdir(os.environ["XDG_RUNTIME_DIR"], 0o700)
        try:
            with Desktop(display_range(), os.path.join(directory, "xvfb.log"),
                         window_manager=args.window_manager) as desktop:
                try:
                    SCENARIOS[args.scenario](desktop, expected, program, workdir)
                except Exception:
                    with open(desktop.log_path, errors="replace") as log:
                        messages = log.read()[-2000:]
                    if messages:
                        sys.stderr.write("X server and window manager log:\n" + messages)
                    artifacts = os.environ.get("OSTRILO_E2E_ARTIFACTS")
                    if artifacts:
                        os.makedirs(artifacts, exist_ok=True)
                        name = "_".join(filter(None, [args.scenario, args.window_manager]))
                        desktop.save_screen(os.path.join(artifacts, f"{name}.png"))
                    raise
        finally:
            expected.stop()
    print(f"{' under '.join(filter(None, [args.scenario, args.window_manager]))}: passed")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
