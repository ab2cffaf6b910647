#!/usr/bin/env python3
"""The program on an X server of its own, worked as a person works it.

1. vennora starts, its main window is found with xdotool; values are typed
   into the worksheet's cells, text put on the clipboard with xclip is
   pasted with Ctrl+V, cells copied with Ctrl+C come out of xclip as
   tab-separated text; the window is compared with a reference picture;
   Ctrl+S asks for a name (typed) and saves, a second Ctrl+S saves again in
   place; Ctrl+O asks for a file and the example notebook's name is typed
   (the notebook becomes the active one); File/Exit ends the program, and
   the saved notebook (read with olefile) holds every value.
2. A first start shows the tip of the day; turned off, it stays away at
   the next start.
3. The X server is killed under a running program with a changed notebook,
   or the program is sent SIGTERM or SIGHUP: the program says so, keeps an
   auto-save copy and ends; the next start offers the copy.

The example notebook holds a macro and no worksheet, so the values go into
the worksheet of the notebook the program starts with; the example is
opened after that notebook is saved, since opening a notebook hides the
item windows of the one active before.

Usage: desktop_check.py PROGRAM SCRATCH REFERENCE_PNG
Exits 77 (skipped) without Xvfb, xdotool, xclip, ImageMagick or olefile.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no cache beside the sources
from xvfb import Xvfb  # noqa: E402

SKIP = 77
PROGRAM, SCRATCH, REFERENCE = sys.argv[1], sys.argv[2], sys.argv[3]
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "batch", "batch.KNB")


def need_tools():
    for tool in ("Xvfb", "xdotool", "xclip", "import", "compare"):
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            sys.exit(SKIP)
    try:
        import olefile  # noqa: F401
    except ImportError:
        print("skipped: python3-olefile is not installed")
        sys.exit(SKIP)


def run(args, display, **kw):
    env = dict(os.environ, DISPLAY=display)
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=60, **kw)


def xdotool(display, *args):
    r = run(["xdotool", *args], display)
    if r.returncode != 0:
        raise AssertionError(f"xdotool {' '.join(args)} failed: {r.stderr}")
    return r.stdout.strip()


def wait_for_window(display, name, timeout=30, program=None):
    end = time.time() + timeout
    while time.time() < end:
        r = run(["xdotool", "search", "--onlyvisible", "--name", name], display)
        ids = r.stdout.split()
        if ids:
            return ids[0]
        time.sleep(0.1)
    said = ""
    if program is not None:
        code = program.poll()
        said = f"; vennora {'runs' if code is None else f'ended with {code}'}"
        if program.err_path:
            said += ", it said: " + open(program.err_path).read()[-4000:]
    raise AssertionError(f"no window named {name!r} appeared{said}")


def wait_for_no_window(display, name, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        if not run(["xdotool", "search", "--onlyvisible", "--name", name], display).stdout.split():
            return
        time.sleep(0.1)
    raise AssertionError(f"the window named {name!r} stays")


def wait_for_title(display, window, title, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        name = run(["xdotool", "getwindowname", window], display).stdout.strip()
        if name == title:
            return
        time.sleep(0.1)
    raise AssertionError(f"the main window is titled {name!r}, not {title!r}")


def clipboard(display):
    # The program gives its selection while it waits for input.
    r = run(["xclip", "-o", "-selection", "clipboard"], display)
    assert r.returncode == 0, r.stderr
    return r.stdout


def put_on_clipboard(display, text):
    # xclip stays to answer for the selection: it must not hold our pipes.
    env = dict(os.environ, DISPLAY=display)
    subprocess.run(["xclip", "-selection", "clipboard"], input=text.encode(), env=env, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def open_typed(display, window, path):
    # Ctrl+O: the Open window, the name typed over the offered pattern.
    xdotool(display, "windowfocus", "--sync", window)
    xdotool(display, "key", "ctrl+o")
    wait_for_window(display, "^Open$")
    xdotool(display, "type", "--delay", "10", path)
    xdotool(display, "key", "Return")
    wait_for_no_window(display, "^Open$")
    wait_for_title(display, window, "Vennora - " + os.path.basename(path))
    time.sleep(0.5)


def start_program(display, folder, tips=False):
    os.makedirs(folder, exist_ok=True)
    env = dict(os.environ, DISPLAY=display)
    for var, sub in (("VENNORA_CONFIG_DIR", "config"), ("XDG_RUNTIME_DIR", "run"), ("XDG_STATE_HOME", "state"),
                     ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache")):
        env[var] = os.path.join(folder, sub)
        os.makedirs(env[var], mode=0o700, exist_ok=True)
    settings = os.path.join(env["VENNORA_CONFIG_DIR"], "vennora.INI")
    if not tips and not os.path.exists(settings):
        # The tip of the day would wait in front of the work.
        with open(settings, "w") as f:
            f.write("[Tip]\nStartUp=1\n")
    # Fonts and the sanitizers' leak report at exit are not what this checks.
    env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")
    err = open(os.path.join(folder, "stderr.txt"), "w")
    program = subprocess.Popen([PROGRAM], env=env, cwd=folder, stdout=subprocess.DEVNULL, stderr=err)
    program.err_path = err.name
    return program, err


def click_worksheet(display, window, twice=True):
    # A cell of the new notebook's worksheet that the notebook's own window
    # leaves in view (the main window's layout decides where that is). The
    # press that makes an inactive item window active goes no further, so a
    # second one, apart from the first (not a double click), puts the cursor
    # there.
    xdotool(display, "mousemove", "--window", window, "497", "240", "click", "1")
    if twice:
        time.sleep(0.6)
        xdotool(display, "click", "1")
    time.sleep(0.2)


def type_into_worksheet(display, window, values, twice=True):
    click_worksheet(display, window, twice)
    for v in values:
        xdotool(display, "type", "--delay", "20", v)
        xdotool(display, "key", "Return")
    time.sleep(0.5)


def wait_for_file_holding(path, numbers, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        try:
            if stream_holding(path, numbers):
                return
        except OSError:
            pass  # not there yet, or being written
        time.sleep(0.2)
    raise AssertionError(f"{path} does not hold {numbers}")


def stream_holding(path, numbers):
    import olefile
    with olefile.OleFileIO(path) as ole:
        for entry in ole.listdir():
            data = ole.openstream(entry).read()
            if all(struct.pack("<d", n) in data for n in numbers):
                return "/".join(entry)
    return None


def compare_with_reference(display, window, folder):
    shot = os.path.join(folder, "main_window.png")
    r = run(["import", "-window", window, shot], display)
    assert r.returncode == 0, r.stderr
    if os.environ.get("VENNORA_UPDATE_GOLDEN") == "1":
        shutil.copy(shot, REFERENCE)
    assert os.path.exists(REFERENCE), f"no reference picture {REFERENCE} (VENNORA_UPDATE_GOLDEN=1 makes it)"
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "8%", REFERENCE, shot, os.path.join(folder, "diff.png")],
                       capture_output=True, text=True)
    differing = float(r.stderr.split()[0]) if r.stderr.split() else -1
    # Text drawn by another FreeType may move a few edges; a wrong window is
    # far more than this.
    assert 0 <= differing <= 3000, f"main window differs from the reference in {r.stderr.strip()} pixels ({shot})"


def work_and_save():
    folder = os.path.join(SCRATCH, "save")
    os.makedirs(folder)
    example = os.path.join(folder, "batch.KNB")
    shutil.copy(EXAMPLE, example)
    server = Xvfb()
    try:
        program, err = start_program(server.display, folder)
        window = wait_for_window(server.display, "^Vennora", program=program)

        # Typed values, then two rows of two columns pasted under them from
        # another program's clipboard.
        type_into_worksheet(server.display, window, ["1.5", "2.5"])
        put_on_clipboard(server.display, "7\t8\n9\t10\n")
        xdotool(server.display, "key", "ctrl+v")
        time.sleep(0.5)
        # The four rows and two columns, copied for other programs.
        xdotool(server.display, "key", "--delay", "100", "Up", "Up", "shift+Down", "shift+Down", "shift+Down",
                "shift+Right")
        xdotool(server.display, "key", "ctrl+c")
        time.sleep(0.5)
        rows = [line.split("\t") for line in clipboard(server.display).splitlines()]
        assert rows == [["1.5", ""], ["2.5", ""], ["7", "8"], ["9", "10"]], f"copied cells: {rows}"
        compare_with_reference(server.display, window, folder)

        # Ctrl+S on the untitled notebook asks for its name.
        target = os.path.join(folder, "typed.knb")
        xdotool(server.display, "key", "ctrl+s")
        wait_for_window(server.display, "^Save As$")
        xdotool(server.display, "type", "--delay", "10", target)
        xdotool(server.display, "key", "Return")
        wait_for_file_holding(target, [1.5, 2.5, 7, 8, 9, 10])
        # Once named, Ctrl+S saves in place without asking (the keyboard
        # goes back to the worksheet with a click: the closed Save As window
        # leaves it with the main window).
        click_worksheet(server.display, window)
        xdotool(server.display, "key", "--delay", "100", "Down", "Down", "Down", "Down")
        xdotool(server.display, "type", "--delay", "20", "42")
        xdotool(server.display, "key", "--delay", "100", "Return", "ctrl+s")
        wait_for_file_holding(target, [1.5, 42])

        # Opening another notebook makes it the active one (the items of the
        # one before are hidden until it is worked in again).
        open_typed(server.display, window, example)

        # File/Exit: nothing is left unsaved, so nothing is asked.
        xdotool(server.display, "key", "alt+f")
        xdotool(server.display, "key", "x")
        code = program.wait(timeout=30)
        err.close()
        assert code == 0, f"vennora ended with {code}: {open(err.name).read()}"
        assert stream_holding(target, [1.5, 2.5, 7, 8, 9, 10, 42]), "the saved notebook does not hold the values"
    finally:
        server.kill()


def tip_at_start():
    folder = os.path.join(SCRATCH, "tip")
    settings = os.path.join(folder, "config", "vennora.INI")
    server = Xvfb()
    try:
        # A first start shows the tip of the day over the main window; Close
        # with "Show tips on startup" cleared keeps it from the next start.
        program, err = start_program(server.display, folder, tips=True)
        tip = wait_for_window(server.display, "^Tip of the Day$", program=program)
        window = wait_for_window(server.display, "^Vennora", program=program)
        xdotool(server.display, "windowfocus", "--sync", tip)
        xdotool(server.display, "key", "alt+s")
        xdotool(server.display, "key", "Return")
        wait_for_no_window(server.display, "^Tip of the Day$")
        xdotool(server.display, "windowfocus", "--sync", window)
        xdotool(server.display, "key", "alt+f")
        xdotool(server.display, "key", "x")
        code = program.wait(timeout=30)
        err.close()
        assert code == 0, f"vennora ended with {code}: {open(err.name).read()}"
        with open(settings) as f:
            said = f.read()
        assert "StartUp=1" in said, said

        program, err = start_program(server.display, folder, tips=True)
        window = wait_for_window(server.display, "^Vennora", program=program)
        time.sleep(2)
        shown = run(["xdotool", "search", "--onlyvisible", "--name", "^Tip of the Day$"], server.display)
        assert not shown.stdout.split(), "the tip of the day shows although it was turned off"
        xdotool(server.display, "windowfocus", "--sync", window)
        xdotool(server.display, "key", "alt+f")
        xdotool(server.display, "key", "x")
        program.wait(timeout=30)
        err.close()
    finally:
        server.kill()


def end_from_outside():
    """The X server killed, or the program asked to end by SIGTERM (the
    session ending) or SIGHUP (its terminal closed), with a changed notebook:
    it says so, keeps an auto-save copy and ends; the next start offers it."""
    for how, said_text, ended in (("lost", "the display went away", 1),
                                  ("sigterm", "asked to end", -signal.SIGTERM),
                                  ("sighup", "asked to end", -signal.SIGHUP)):
        folder = os.path.join(SCRATCH, how)
        server = Xvfb()
        try:
            program, err = start_program(server.display, folder)
            window = wait_for_window(server.display, "^Vennora", program=program)
            type_into_worksheet(server.display, window, ["4.25"], twice=False)
            # The typing is taken once the notebook shows itself changed; a busy
            # machine may take longer than the typing's own pause.
            wait_for_title(server.display, window, "Vennora - Notebook1*")
            if how != "lost":
                program.send_signal(-ended)
                program.wait(timeout=60)
        finally:
            server.kill()
        code = program.wait(timeout=60)
        err.close()
        said = open(err.name).read()
        assert said_text in said, (how, said)
        assert code == ended, f"{how}: vennora ended with {code}"
        autosave = os.path.join(folder, "state", "vennora", "autosave")
        files = [os.path.join(autosave, f) for f in os.listdir(autosave)] if os.path.isdir(autosave) else []
        assert any(stream_holding(f, [4.25]) for f in files), f"{how}: no auto-save copy holds the change: {files}\n{said}"
    # The next start on the display offers the kept work; so it does when
    # the tip of the day shows first (as it does until it is turned off),
    # once the tip is closed.
    offers_kept_work(os.path.join(SCRATCH, "sigterm"), tip=False)
    folder = os.path.join(SCRATCH, "sighup")
    settings = os.path.join(folder, "config", "vennora.INI")
    with open(settings) as f:
        kept = [line for line in f.read().splitlines() if not line.startswith("StartUp=")]
    with open(settings, "w") as f:
        f.write("\n".join(kept) + "\n")
    offers_kept_work(folder, tip=True)


def offers_kept_work(folder, tip):
    server = Xvfb()
    try:
        program, err = start_program(server.display, folder, tips=tip)
        if tip:
            shown = wait_for_window(server.display, "^Tip of the Day$", program=program)
            xdotool(server.display, "windowfocus", "--sync", shown)
            xdotool(server.display, "key", "Escape")
            wait_for_no_window(server.display, "^Tip of the Day$")
        window = wait_for_window(server.display, "^Vennora", program=program)
        wait_for_title(server.display, window, "Vennora - Notebook1 - (recovered)*")
        program.kill()
        program.wait(timeout=60)
        err.close()
    finally:
        server.kill()

def main():
    need_tools()
    shutil.rmtree(SCRATCH, ignore_errors=True)
    os.makedirs(SCRATCH)
    work_and_save()
    tip_at_start()
    end_from_outside()
    print("ok")


if __name__ == "__main__":
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    main()
