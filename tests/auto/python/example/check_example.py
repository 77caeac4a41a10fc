"""Runs the Python example as a user would and checks its exit code and
output: --help without any display, then a short offscreen run with busy
pool work that quits by itself and prints every refresh's load."""

import os
import re
import subprocess
import sys

example, prefs = sys.argv[1], sys.argv[2]

no_display = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
shown = subprocess.run([sys.executable, example, "--help"], env=no_display,
                       capture_output=True, text=True, timeout=60)
assert shown.returncode == 0, shown.stderr
assert "--quit-after SECONDS" in shown.stdout, shown.stdout

offscreen = dict(os.environ, QT_QPA_PLATFORM="offscreen")
run = subprocess.run([sys.executable, example, "--prefs", prefs, "--load", "2", "--disable", "1",
                      "--quit-after", "2.5", "--print-usage"],
                     env=offscreen, capture_output=True, text=True, timeout=120)
assert run.returncode == 0, "exit code %d: %s" % (run.returncode, run.stderr)
loads = re.findall(r"^CPU:[ \d]*\d\.\d\d%$", run.stdout, re.MULTILINE)
assert loads, run.stdout
assert "Traceback" not in run.stderr, run.stderr
print("%d refreshes" % len(loads))
