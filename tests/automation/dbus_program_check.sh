#!/bin/sh
# The outside path end to end, run by ctest under dbus-run-session: a
# headless copy of the program started with /Automation, the Python example
# writing a column and saving through the session bus, python3-olefile
# finding the saved item, and Quit ending the copy.
# Arguments: the program, the examples folder, a scratch folder.
set -u
program=$1 examples=$2 folder=$3
/usr/bin/python3 -c 'import dbus, olefile' 2>/dev/null || { echo "python3-dbus or python3-olefile missing: skipped"; exit 77; }
rm -rf "$folder" && mkdir -p "$folder" && cd "$folder" || exit 1
XDG_RUNTIME_DIR="$folder" ASAN_OPTIONS=detect_leaks=0 "$program" /Automation >program.out 2>&1 &
pid=$!
owner='import dbus, sys; dbus.SessionBus().get_name_owner("org.vennora.Vennora")'
tries=0
until /usr/bin/python3 -c "$owner" 2>/dev/null; do
  tries=$((tries + 1))
  if [ $tries -gt 100 ] || ! kill -0 $pid 2>/dev/null; then
    echo "the program did not offer its objects"; cat program.out; kill $pid 2>/dev/null; exit 1
  fi
  sleep 0.1
done
/usr/bin/python3 "$examples/dbus/fill_column.py" "$folder/out.KNB" || { kill $pid; cat program.out; exit 1; }
/usr/bin/python3 - "$folder/out.KNB" <<'PY' || { kill $pid; exit 1; }
import olefile, sys
f = olefile.OleFileIO(sys.argv[1])
found = b'From Python' in f.openstream('KNBDirectory').read()
items = [e for e in f.listdir() if e[-1] == 'KNBContents']
sys.exit(0 if found and items else 1)
PY
/usr/bin/python3 -c 'import dbus; dbus.Interface(dbus.SessionBus().get_object("org.vennora.Vennora", "/org/vennora/Vennora/Application"), "org.vennora.Vennora.Object").Quit()'
tries=0
while kill -0 $pid 2>/dev/null; do
  tries=$((tries + 1))
  [ $tries -gt 100 ] && { echo "Quit did not end the program"; kill $pid; exit 1; }
  sleep 0.1
done
wait $pid
code=$?
[ $code -eq 0 ] || { echo "the program ended with $code"; cat program.out; exit 1; }
echo "ok"
