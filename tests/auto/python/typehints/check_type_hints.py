"""mypy with the module's zucpuinfo.pyi: a host that uses the API as
documented passes, and each wrong use below is reported on its line.
Exits with 77 (skipped) where mypy is not installed."""

import os
import shutil
import subprocess
import sys
import tempfile

try:
    import mypy  # noqa: F401
except ImportError:
    print("mypy is not installed (python3-mypy)")
    sys.exit(77)

module_dir, pyqt = sys.argv[1], sys.argv[2]

GOOD = """
import os
import threading
from {pyqt} import QtCore, QtWidgets
import zucpuinfo  # the stub alone, as PyQt's own stubs stay where they are

app = zucpuinfo.ZuApplication(["host"])
panel = zucpuinfo.ZuCpuInfoWnd()
panel.setEnabledProcessors({{0, 1}})
panel.setEnabledProcessors(range(4))
enabled: zucpuinfo.ZuProcessorSet = panel.enabledProcessors() | {{7}}
count: int = len(enabled)
ids = [i + 1 for i in enabled]
text: str = enabled.toListText()
mean, loads = zucpuinfo.CZuCpuInfoEx().GetCpuUsage()
total: float = mean + sum(loads)
keeper = zucpuinfo.ZuThreadKeeper()
keeper.follow(panel.processorSelection())
result: zucpuinfo.ZuPinResult = keeper.addCurrentThread()
message: str = result.errorString()
pool = QtCore.QThreadPool()
pinner = zucpuinfo.ZuThreadPoolPinner(pool)
pinner.start(lambda: None)
wrapped = pinner.wrap(lambda x: x)
u = enabled.union([3])
zucpuinfo.ZuThreadAffinity.pinNativeThread(threading.get_ident(), enabled)
"""

BAD = {
    "panel.setCpuAffinity('0x3')": "setCpuAffinity",
    "len(zucpuinfo.CZuCpuInfoEx().GetCpuUsage()[0])": "float",
    "zucpuinfo.ZuThreadAffinity.pinCurrentThread(3)": "pinCurrentThread",
    "pinner.start(1)": "start",
    "x: str = panel.cpuMask()": "int",
}


def mypy(source):
    with tempfile.TemporaryDirectory() as folder:
        stubs = os.path.join(folder, "stubs")
        os.mkdir(stubs)
        shutil.copy(os.path.join(module_dir, pyqt, "zucpuinfo.pyi"), stubs)
        path = os.path.join(folder, "host.py")
        with open(path, "w") as f:
            f.write(source)
        env = dict(os.environ, MYPYPATH=stubs)
        run = subprocess.run([sys.executable, "-m", "mypy", "--no-incremental", "--cache-dir", os.devnull,
                              "--no-error-summary", path], capture_output=True, text=True, env=env)
        return run.returncode, run.stdout + run.stderr


good = GOOD.format(pyqt=pyqt)
code, output = mypy(good)
assert code == 0, "the documented uses fail:\n" + output
lines = good.count("\n") + 1
bad = good + "\n".join(BAD) + "\n"
code, output = mypy(bad)
assert code != 0, output
for number, (statement, word) in enumerate(BAD.items(), start=lines):
    reported = [l for l in output.splitlines() if ":%d:" % number in l]
    assert reported and word in " ".join(reported), "not reported: %s\n%s" % (statement, output)
print("type hints: %d uses pass, %d wrong uses reported" % (good.count("\n"), len(BAD)))
