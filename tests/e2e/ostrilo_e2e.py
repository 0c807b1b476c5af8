#!/usr/bin/env python3
"""End-to-end tests of Ostrilo: the real program on a private X server, used with the mouse and
the keyboard as a person uses it, and judged by what the screen and the saved files show.

    ostrilo_e2e.py --program build/ostrilo --render build/tests/e2e/render_picture SCENARIO

Each scenario starts its own X server and its own program in an empty working directory, and
removes them all when it ends, passed or failed. The expected pictures come from render_picture,
which colours every pixel straight from the colouring rules.

OSTRILO_E2E_DISPLAYS (default 71-79) is the range of X display numbers to try, and
OSTRILO_E2E_ARTIFACTS, when set, names a directory that receives a screenshot of a failure.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keeps the source tree free of compiled files
from xdesktop import (HANG_SECONDS, SCREEN_HEIGHT, SCREEN_WIDTH, Desktop, Picture,  # noqa: E402
                      wait_until)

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

DEFAULT_REGION = ("-2.5", "-2", "4")
# A press at picture (100, 100) and a release at column 200 of the default region select this.
SELECTED_REGION = ("-1.5", "0", "1")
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

    def __init__(self, desktop, program, directory, scale=1):
        self.desktop = desktop
        self.scale = scale
        self.directory = directory
        self.completed_status = None
        extra = {}
        if scale != 1:
            extra["QT_SCALE_FACTOR"] = str(scale)
        self.process = subprocess.Popen([program], cwd=directory, stdin=subprocess.DEVNULL,
                                        env=desktop.environment(**extra))

        def main_window():
            expect(self.alive(), f"the program ended at start with exit code {self.process.poll()}")
            return desktop.visible_windows(MAIN_TITLE)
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

    def wait_for_render(self, expected, what):
        """Waits until the render has ended with the expected picture on the screen, "Completed."
        in the status line and every button enabled, and returns that screen."""
        want = self.screen_picture(expected)
        last = {}

        def finished():
            screen = last["screen"] = self.screen()
            enabled = self.buttons_enabled_on(screen)
            if not all(enabled.values()) or self.picture_on(screen) != want:
                return None
            status = self.status_on(screen)
            if self.completed_status is None:
                # The first finished render teaches the look of "Completed."; it is aqua on black.
                if AQUA not in status.colours():
                    return None
                self.completed_status = status
            return screen if status == self.completed_status else None

        try:
            return wait_until(finished, what)
        except AssertionError:
            screen = last.get("screen")
            if screen is not None:
                wrong = len(self.picture_on(screen).differences(want))
                raise AssertionError(f"{what}: {wrong} picture pixels differ, buttons enabled: "
                                     f"{self.buttons_enabled_on(screen)}")
            raise

    def wait_for_box(self, title):
        """Waits for a second top-level window with this title to appear and take the keyboard
        focus, and returns it."""
        boxes = wait_until(
            lambda: [w for w in self.desktop.visible_windows(title) if w != self.window],
            f"a box titled {title!r}")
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
        left, top, width, height = desktop.geometry(app.window)
        expect((width, height) == (599, 407),
               f"client area {width} x {height}, expected 599 x 407")
        expect((left, top) == ((SCREEN_WIDTH - width) // 2, (SCREEN_HEIGHT - height) // 2),
               f"window at ({left}, {top}), not centred on the screen")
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

        def band_shown():
            shown = app.picture_on(app.screen())
            return shown if shown != default else None

        shown = wait_until(band_shown, "the rubber band to be drawn")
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
        _, _, width, height = desktop.geometry(about)
        expect((width, height) == (347, 213), f"About box {width} x {height}, expected 347 x 213")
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


SCENARIOS = {
    "session": scenario_session,
    "bad_limit": scenario_bad_limit,
    "close_during_render": scenario_close_during_render,
    "scaled": scenario_scaled,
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
            with Desktop(display_range(), os.path.join(directory, "xvfb.log")) as desktop:
                try:
                    SCENARIOS[args.scenario](desktop, expected, program, workdir)
                except Exception:
                    with open(desktop.log_path, errors="replace") as log:
                        messages = log.read()[-2000:]
                    if messages:
                        sys.stderr.write("X server log:\n" + messages)
                    artifacts = os.environ.get("OSTRILO_E2E_ARTIFACTS")
                    if artifacts:
                        os.makedirs(artifacts, exist_ok=True)
                        desktop.save_screen(os.path.join(artifacts, f"{args.scenario}.png"))
                    raise
        finally:
            expected.stop()
    print(f"{args.scenario}: passed")


if __name__ == "__main__":
    try:
        main()
    except AssertionError as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        sys.exit(1)
