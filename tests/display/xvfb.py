"""An Xvfb of the checks' own, on the first free display number.

Shared by the checks that run the program on an X server (desktop_check.py,
tests/application/program_check.py).
"""
import os
import subprocess


class Xvfb:
    def __init__(self, screen="1280x1024x24"):
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            # -noreset: a program started just after another ended must not
            # meet the server resetting itself (it would run without windows).
            ["Xvfb", "-displayfd", str(write), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
