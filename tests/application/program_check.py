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

PROGRAM, SCRATCH = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def fresh(name):
    folder = os.path.join(SCRATCH, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "config"))
    os.makedirs(os.path.join(folder, "run"))
    return folder


def env_for(folder):
    env = dict(os.environ)
    env["VENNORA_CONFIG_DIR"] = os.path.join(folder, "config")
    env["XDG_RUNTIME_DIR"] = os.path.join(folder, "run")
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


def run(folder, *args, timeout=120, leaks=False):
    env = env_for(folder)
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

# The first help topic when HaveIRunYet says so (no help is installed here),
# and a left-over auto-saved file, recovered and deleted with its line on close.
ini.set("Application", "HaveIRunYet", "0")
with open(ini_path(folder), "w") as f:
    ini.write(f, space_around_delimiters=False)
autosaved = os.path.join(folder, "$RQVASF_data.knb")
shutil.copy(notebook, autosaved)
with open(ini_path(folder), "a") as f:
    f.write("[AutoSavedFiles]\nNotebook1=%s\n" % autosaved)
r = run(folder)
check(r.returncode == 0 and "Unable to open" not in r.stderr, "the auto-saved notebook is recovered (%s)" % r.stderr)
check("Please reinstall help file." in r.stderr, "the first help topic is asked for")
check(read_ini(folder).get("Application", "HaveIRunYet") == "1", "HaveIRunYet is 1 again")
check(not os.path.exists(autosaved), "the auto-saved file is deleted by the normal close")
check(not read_ini(folder).has_option("AutoSavedFiles", "Notebook1"), "its line is deleted too")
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
    check(len(handed) <= 1, "at most one copy hands over")
    opened = "".join(o[0] for o in ran)
    check(opened.count("opened ") == 2, "both files open, each once (%s)" % opened)
    if len(handed) == 1:
        check(len(ran) == 1 and "opened " + first in ran[0][0] and "opened " + second in ran[0][0],
              "the running copy opens the other's file")
recent = read_ini(folder)
check({recent.get("Recent File List", "File1", fallback=""), recent.get("Recent File List", "File2", fallback="")}
      == {first, second}, "both files are in the recent-file list")

# A stale socket does not block the start.
sock_path = os.path.join(folder, "run", "vennora", "instance")
stale = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
stale.bind(sock_path)
stale.close()
r = run(folder, first)
check(r.returncode == 0 and "opened " + first in r.stdout, "a stale socket is replaced (%s)" % r.stderr)
check(not os.path.exists(sock_path), "the socket goes with the copy that made it")

# A socket that belongs to someone else is never used.
if os.geteuid() == 0:
    foreign = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    foreign.bind(sock_path)
    foreign.listen(1)
    os.chown(sock_path, 65534, 65534)
    r = run(folder, first, timeout=60)
    check(r.returncode == 0 and "opened " + first in r.stdout, "the program runs alone beside a foreign socket")
    check("not this user's socket" in r.stderr, "the foreign socket is named")
    foreign.close()
    os.remove(sock_path)

# A private folder others can read is not used.
os.chmod(os.path.join(folder, "run", "vennora"), 0o755)
r = run(folder)
check(r.returncode == 0 and "not a private folder" in r.stderr, "an open folder is refused, the program runs alone")
os.chmod(os.path.join(folder, "run", "vennora"), 0o700)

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
if os.path.isfile(mime):
    text = open(mime).read()
    check(all("*." + e in text for e in ("knb", "knt", "kgg", "kfl")), "the four notebook extensions are known")
registry = open(os.path.join(folder, "config", "registry.txt"), encoding="utf-8", errors="replace").read()
check("TreatAs" in registry and "Vennora.Notebook" in registry, "the scripts and stand-ins are in the registry store")
r = run(folder, "-unregserver")
check(r.returncode == 0, "unregistration ends with 0 (%s)" % r.stderr)
check(not os.path.exists(desktop) and not os.path.exists(mime), "unregistration removes the desktop files")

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

if failures:
    print("%d checks failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("all program checks passed")
