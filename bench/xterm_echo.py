"""A typed letter's time from its key to its cell drawn, in a real xterm on
an X server (Xvfb): the key comes through XTEST, the drawing is seen as the
screen's damage (the DAMAGE extension on the root window, which every
window's drawing damages where nothing composites).

    python3 xterm_echo.py LETTERS

The X server is $DISPLAY; the xterm there has the game at its title. One
key ends the title's wait, then LETTERS letters are typed at the name
prompt, each once the one before has been drawn. Prints one line of
tab-separated figures: name, median, "lowest-highest" (milliseconds)."""

import sys
import time

from Xlib import X, XK, display
from Xlib.ext import damage, xtest


def main():
    letters = int(sys.argv[1])
    screen = display.Display()
    if not screen.has_extension("DAMAGE") or not screen.has_extension("XTEST"):
        sys.exit("the X server has no DAMAGE or XTEST")
    screen.damage_query_version()
    root = screen.screen().root
    watched = root.damage_create(damage.DamageReportNonEmpty)
    screen.sync()

    def settle(quiet):
        """Takes every damage until none has come for `quiet` seconds."""
        deadline = time.monotonic() + quiet
        while time.monotonic() < deadline:
            while screen.pending_events():
                screen.next_event()
                screen.damage_subtract(watched)
                deadline = time.monotonic() + quiet
            time.sleep(0.002)

    def type_key(symbol):
        """The time from the key's press to the first damage after it."""
        code = screen.keysym_to_keycode(XK.string_to_keysym(symbol))
        started = time.perf_counter()
        xtest.fake_input(screen, X.KeyPress, code)
        screen.flush()
        while True:
            event = screen.next_event()
            if event.type == screen.extension_event.DamageNotify:
                took = time.perf_counter() - started
                screen.damage_subtract(watched)
                break
        xtest.fake_input(screen, X.KeyRelease, code)
        screen.flush()
        return took

    settle(0.5)
    type_key("x")
    settle(0.5)
    times = []
    for i in range(letters):
        if i > 0 and i % 60 == 0:
            type_key("Escape")
            settle(0.2)
        times.append(type_key("a") * 1000)
        settle(0.05)
    times.sort()
    print("\t".join(["key to cell, the terminal game in xterm on Xvfb (ms)",
                     "%.2f" % times[len(times) // 2], "%.2f-%.2f" % (times[0], times[-1])]))


main()
