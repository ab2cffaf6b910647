#!/usr/bin/env python3
"""Runs the program as a user runs it: start-up and shut-down with the
settings file read back by configparser, two copies at once, opening files
by kind, registration with the desktop files, and bad input.

usage: program_check.py <vennora> <scratch folder>
"""
import configparser
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no cache beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display"))
from xvfb import Xvfb  # noqa: E402

PROGRAM, SCRATCH = sys.argv[1], sys.argv[2]
EXAMPLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "examples", "batch", "batch.KNB")
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


# The runtime folders live under a short path: a socket's path has room
# for 107 bytes only.
RUN_ROOT = tempfile.mkdtemp(prefix="vennora-check-")


def run_dir(folder):
    return os.path.join(RUN_ROOT, os.path.basename(folder))


def fresh(name):
    folder = os.path.join(SCRATCH, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "config"))
    os.makedirs(run_dir(folder))
    return folder


def env_for(folder, display=None):
    env = dict(os.environ)
    # Without a display unless one is given: these runs end by themselves.
    env.pop("DISPLAY", None)
    if display:
        env["DISPLAY"] = display
    env["VENNORA_CONFIG_DIR"] = os.path.join(folder, "config")
    env["XDG_RUNTIME_DIR"] = run_dir(folder)
    env["XDG_DATA_HOME"] = os.path.join(folder, "data")
    return env


def ini_path(folder):
    return os.path.join(folder, "config", "vennora.INI")


def write_ini(folder, text):
    with open(ini_path(folder), "w") as f:
        f.write(text)


def read_ini(folder):
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    parser.read(ini_path(folder))
    return parser


def run(folder, *args, timeout=120, leaks=False, display=None):
    env = env_for(folder, display)
    if not leaks:
        # The in-process tests check for leaks; here only the first runs do,
        # which keeps this check to seconds.
        env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")
    return subprocess.run([PROGRAM, *args], env=env, cwd=folder, capture_output=True, text=True, timeout=timeout)


def start(folder, *args):
    return subprocess.Popen([PROGRAM, *args], env=env_for(folder), cwd=folder, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, text=True)


def base_ini(folder):
    return "[Application]\nGraph Gallery File=%s\n" % os.path.join(folder, "gallery.KGG")


# --- Start-up and shut-down ---------------------------------------------------------
folder = fresh("startup")
write_ini(folder, "; kept as it is\n" + base_ini(folder))
r = run(folder, leaks=True)
check(r.returncode == 0, "a plain start ends with 0 (%d: %s)" % (r.returncode, r.stderr))
ini = read_ini(folder)
check(ini.get("Application", "HaveIRunYet", fallback="") == "1", "HaveIRunYet is written as 1")
check(os.path.isfile(os.path.join(folder, "gallery.KGG")), "the gallery notebook is made where the settings say")
check(open(ini_path(folder)).read().startswith("; kept as it is"), "the settings file keeps its comment")
check(ini.get("Text Options", "Color", fallback="").endswith("l") and ini.getint("Text Options", "Size", fallback=0) > 0,
      "the default text attributes are written at exit")
notebook = os.path.join(folder, "data.knb")
shutil.copy(os.path.join(folder, "gallery.KGG"), notebook)

r = run(folder, notebook, leaks=True)
check(r.returncode == 0 and "opened " + notebook in r.stdout, "a named notebook opens (%s)" % r.stderr)
ini = read_ini(folder)
check(ini.get("Recent File List", "File1", fallback="") == notebook, "the opened notebook heads the recent-file list")

# The first help topic when HaveIRunYet says so (no help is installed here);
# a left-over auto-saved file is not this run's to take: without a display it
# stays with its line for the next run on a display.
ini.set("Application", "HaveIRunYet", "0")
with open(ini_path(folder), "w") as f:
    ini.write(f, space_around_delimiters=False)
autosaved = os.path.join(folder, "$RQVASF_data.knb")
shutil.copy(notebook, autosaved)
with open(ini_path(folder), "a") as f:
    f.write("[AutoSavedFiles]\nNotebook1=%s\n" % autosaved)
r = run(folder)
check(r.returncode == 0 and "Unable to open" not in r.stderr, "a start beside an auto-saved notebook (%s)" % r.stderr)
check("Please reinstall help file." in r.stderr, "the first help topic is asked for")
check(read_ini(folder).get("Application", "HaveIRunYet") == "1", "HaveIRunYet is 1 again")
check(os.path.exists(autosaved), "a run without a display leaves the auto-saved file")
check(read_ini(folder).get("AutoSavedFiles", "Notebook1", fallback="") == autosaved, "and its line")
gallery_made = os.path.join(folder, "gallery.KGG")

# --- Two copies at once ------------------------------------------------------------------
folder = fresh("two_copies")
write_ini(folder, base_ini(folder))
shutil.copy(gallery_made, os.path.join(folder, "gallery.KGG"))
first, second = os.path.join(folder, "first.knb"), os.path.join(folder, "second.knb")
shutil.copy(gallery_made, first)
shutil.copy(gallery_made, second)
for attempt in range(1):
    a, b = start(folder, first), start(folder, second)
    outs = [p.communicate(timeout=120) + (p.returncode,) for p in (a, b)]
    check(all(o[2] == 0 for o in outs), "both copies end with 0 (%s)" % [o[1] for o in outs])
    handed = [o for o in outs if "the running copy took the command line" in o[1]]
    ran = [o for o in outs if o not in handed]
    # Without a display each copy does its own work.
    check(not handed, "no copy without a display hands over")
    opened = "".join(o[0] for o in ran)
    check(opened.count("opened ") == 2, "both files open, each once (%s)" % opened)
recent = read_ini(folder)
check({recent.get("Recent File List", "File1", fallback=""), recent.get("Recent File List", "File2", fallback="")}
      == {first, second}, "both files are in the recent-file list")

# A run without a display leaves the running copies' folder alone: a socket
# there is not used, replaced or removed, and the folder is not looked at.
sockets = os.path.join(run_dir(folder), "vennora")
os.makedirs(sockets, mode=0o755, exist_ok=True)
os.chmod(sockets, 0o755)
sock_path = os.path.join(sockets, "instance-0123456789abcdef")
listening = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listening.bind(sock_path)
listening.listen(1)
listening.setblocking(False)
r = run(folder, first)
check(r.returncode == 0 and "opened " + first in r.stdout, "a run without a display opens its file itself (%s)" % r.stderr)
check("not a private folder" not in r.stderr, "it does not look at the folder")
check(os.listdir(sockets) == ["instance-0123456789abcdef"], "it makes, replaces and removes no socket")
try:
    listening.accept()
    check(False, "it does not connect to a running copy")
except BlockingIOError:
    pass
listening.close()


# --- The running copy on a display ---------------------------------------------------------
def start_on(folder, display, *args, config=None):
    env = env_for(folder, display)
    if config:
        env["VENNORA_CONFIG_DIR"] = config
    env["ASAN_OPTIONS"] = "detect_leaks=0:" + env.get("ASAN_OPTIONS", "")
    out = open(os.path.join(folder, "running.%d.out" % len(os.listdir(folder))), "w+")
    proc = subprocess.Popen([PROGRAM, *args], env=env, cwd=folder, stdout=out, stderr=subprocess.STDOUT)
    proc.out = out
    return proc


def wait_for_sockets(folder, count):
    sockets = os.path.join(run_dir(folder), "vennora")
    for _ in range(600):
        found = [n for n in (os.listdir(sockets) if os.path.isdir(sockets) else []) if not n.endswith(".lock")]
        if len(found) >= count:
            return [os.path.join(sockets, n) for n in found]
        time.sleep(0.1)
    return []


def stop(proc, until=None):
    for _ in range(600 if until else 0):
        proc.out.seek(0)
        if until in proc.out.read() or proc.poll() is not None:
            break
        time.sleep(0.1)
    proc.kill()
    proc.wait()
    proc.out.seek(0)
    return proc.out.read()


# A copy hands its work only to the running copy of its own settings folder
# on its own display; a run without a display does its own.
if shutil.which("Xvfb"):
    folder = fresh("running_copy")
    quiet = base_ini(folder) + "HaveIRunYet=1\n[Tip]\nStartUp=1\n"
    write_ini(folder, quiet)
    shutil.copy(gallery_made, os.path.join(folder, "gallery.KGG"))
    second, third = os.path.join(folder, "second.knb"), os.path.join(folder, "third.knb")
    shutil.copy(gallery_made, second)
    shutil.copy(gallery_made, third)
    shutil.copy(EXAMPLE, os.path.join(folder, "batch.KNB"))
    xvfb = Xvfb("1024x768x24")
    display = xvfb.display
    try:
        running = start_on(folder, display)
        made = wait_for_sockets(folder, 1)
        check(len(made) == 1, "the copy on a display listens")
        if made:
            check(stat.S_IMODE(os.lstat(made[0]).st_mode) == 0o600, "its socket is the user's only")
            r = run(folder, second, display=display)
            check(r.returncode == 0 and "the running copy took the command line" in r.stderr,
                  "a copy of the same settings on the same display hands over (%s)" % r.stderr)
            r = run(folder, "/RunMacro:FillWorksheet", "batch.KNB")
            check(r.returncode == 0 and "took the command line" not in r.stderr, "a batch run does its own work")
            check(os.path.isfile(os.path.join(folder, "squares.KNB")), "the batch run saves where it runs")
            # Another settings folder on the same display and the same runtime folder.
            other = os.path.join(folder, "config2")
            os.makedirs(other)
            with open(os.path.join(other, "vennora.INI"), "w") as f:
                f.write(quiet)
            beside = start_on(folder, display, third, config=other)
            check(len(wait_for_sockets(folder, 2)) == 2, "a copy of other settings listens beside it")
            log = stop(beside, until="opened " + third)
            check("opened " + third in log and "took the command line" not in log,
                  "a copy of other settings on the same display does its own work (%s)" % log)
        log = stop(running, until="opened " + second)
        check("opened " + second in log, "the running copy opens the handed file (%s)" % log)
        check("batch.KNB" not in log, "the running copy does not take the batch run")
    finally:
        xvfb.kill()
else:
    print("Xvfb is not installed: the running copy on a display is not checked")

# --- Opening by kind -----------------------------------------------------------------------
folder = fresh("kinds")
write_ini(folder, base_ini(folder))
gallery = os.path.join(folder, "gallery.KGG")
shutil.copy(gallery_made, gallery)
for ext in ("knt",):
    path = os.path.join(folder, "copy." + ext)
    shutil.copy(gallery, path)
    r = run(folder, path)
    check(r.returncode == 0 and "opened " + path in r.stdout, "a notebook named .%s opens" % ext)
# A file that is neither a notebook nor anything an import filter reads.
text = os.path.join(folder, "notes.bin")
with open(text, "wb") as f:
    f.write(bytes(range(256)) * 3)
old = os.path.join(folder, "old.RQV")
with open(old, "wb") as f:
    f.write(b"\0" * 600)
for path in (text, old):
    r = run(folder, path)
    check(r.returncode == 1, "%s gives exit code 1" % path)
    check("The file is not a notebook, or it is damaged." in r.stderr and "Unable to open file." not in r.stderr
          and "vennora: cannot open " + path in r.stderr,
          "%s gives its one message and one clear line" % path)
    check(read_ini(folder).get("Application", "HaveIRunYet") == "1", "the program goes on and closes normally")

# --- Registration ------------------------------------------------------------------------------
folder = fresh("register")
write_ini(folder, base_ini(folder))
data = os.path.join(folder, "data")
r = run(folder, "/REGSERVER")
check(r.returncode == 0, "registration ends with 0 (%s)" % r.stderr)
desktop = os.path.join(data, "applications", "vennora.desktop")
mime = os.path.join(data, "mime", "packages", "vennora.xml")
check(os.path.isfile(desktop) and os.path.isfile(mime), "the desktop file and the mime package are installed")
if os.path.isfile(desktop):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(desktop)
    check(entry.get("Desktop Entry", "Exec").endswith(" %f"), "the desktop file opens one file")
    check("application/x-vennora-notebook" in entry.get("Desktop Entry", "MimeType"), "it names the notebook type")
    if shutil.which("desktop-file-validate"):
        v = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
        check(v.returncode == 0 and not v.stdout.strip(), "the desktop file is valid, without hints (%s)" % v.stdout)
if os.path.isfile(mime):
    text = open(mime).read()
    check(all("*." + e in text for e in ("knb", "knt", "kgg", "kfl")), "the four notebook extensions are known")
# File managers find the program for a notebook through the desktop's cache.
cache = os.path.join(data, "applications", "mimeinfo.cache")
refreshes = shutil.which("update-desktop-database") is not None


def cached_for_notebooks():
    return os.path.isfile(cache) and "application/x-vennora-notebook=vennora.desktop;" in open(cache).read()


if refreshes:
    check(cached_for_notebooks(), "the desktop's cache names the program for notebooks")
registry = open(os.path.join(folder, "config", "registry.txt"), encoding="utf-8", errors="replace").read()
check("TreatAs" in registry and "Vennora.Notebook" in registry, "the scripts and stand-ins are in the registry store")
r = run(folder, "-unregserver")
check(r.returncode == 0, "unregistration ends with 0 (%s)" % r.stderr)
check(not os.path.exists(desktop) and not os.path.exists(mime), "unregistration removes the desktop files")
if refreshes:
    check(not cached_for_notebooks(), "unregistration takes the program out of the desktop's cache")

# --- Bad input -----------------------------------------------------------------------------------
folder = fresh("bad_input")
write_ini(folder, base_ini(folder))
for args, code, text in ((["-bogus"], 2, "unknown option"), (["/RunMacro:"], 2, "RunMacro: needs"),
                         ([os.path.join(folder, "missing.knb")], 1, "cannot open"),
                         (["/RunMacro:Nowhere"], 1, "Can't run macro 'Nowhere'")):
    r = run(folder, *args)
    check(r.returncode == code, "%s gives exit code %d (%d)" % (args, code, r.returncode))
    check(text in r.stderr, "%s says why: %r" % (args, text))
    if code == 2:
        check("usage: vennora" in r.stderr, "%s gives the usage line" % args)

garbage = b"\x00\xff[[[not=an ini\n=\n[Application\nPromptLevel=banana\n\x80\x81\n"
with open(ini_path(folder), "wb") as f:
    f.write(garbage)
r = run(folder)
check(r.returncode == 0, "a settings file of garbage does not stop the program (%s)" % r.stderr)
check(open(ini_path(folder), "rb").read().startswith(garbage), "the settings file of garbage is not emptied")

if os.geteuid() != 0:
    write_ini(folder, base_ini(folder) + "PromptLevel=50\n")
    os.chmod(ini_path(folder), 0)
    r = run(folder)
    os.chmod(ini_path(folder), stat.S_IRUSR | stat.S_IWUSR)
    check(r.returncode == 0 and "cannot be read" in r.stderr, "an unreadable settings file is named")
    check("PromptLevel=50" in open(ini_path(folder)).read(), "the unreadable settings file is left as it is")

shutil.rmtree(RUN_ROOT, ignore_errors=True)
if failures:
    print("%d checks failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("all program checks passed")
