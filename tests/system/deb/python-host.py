"""The Python host of the package test: python3 python-host.py PyQt5|PyQt6
(in-chroot.sh runs it offscreen). Imports the installed module from the
system's PyQt package, shows a panel, enables one processor in it, and has
a ZuThreadKeeper that follows the panel pin a threading.Thread there, read
back with os.sched_getaffinity() inside that thread. Prints one line and
exits 0 when all holds, else says what did not."""

import importlib
import os
import sys
import threading


def fail(what):
    sys.exit("python-host.py: " + what)


qt = sys.argv[1] if len(sys.argv) == 2 else fail("usage: python-host.py PyQt5|PyQt6")
QtWidgets = importlib.import_module(qt + ".QtWidgets")
zucpuinfo = importlib.import_module(qt + ".zucpuinfo")
where = os.path.dirname(zucpuinfo.__file__)
if where != "/usr/lib/python3/dist-packages/" + qt:
    fail("%s.zucpuinfo comes from %s, not from the package" % (qt, where))

app = zucpuinfo.ZuApplication([sys.argv[0]])
panel = zucpuinfo.ZuCpuInfoWnd()
panel.show()
app.processEvents()
available = set(panel.availableProcessors())
if not available or available != os.sched_getaffinity(0):
    fail("the panel offers %s, the process may run on %s" % (sorted(available), sorted(os.sched_getaffinity(0))))

# The highest processor alone: a choice that differs from the whole set
# wherever there are two.
choice = {max(available)}
panel.setEnabledProcessors(choice)
if set(panel.enabledProcessors()) != choice:
    fail("the panel enabled %s, not %s" % (panel.enabledProcessors(), sorted(choice)))

keeper = zucpuinfo.ZuThreadKeeper()
keeper.follow(panel.processorSelection())
seen = {}


def kept():
    seen["result"] = keeper.addCurrentThread()
    seen["affinity"] = os.sched_getaffinity(0)


thread = threading.Thread(target=kept)
thread.start()
thread.join(30)
result = seen.get("result")
if result is None or not result.isPinned():
    fail("the keeper did not pin the thread: %s" % (result.errorString() if result is not None else "no answer"))
if seen["affinity"] != choice:
    fail("the kept thread runs on %s, not on %s" % (sorted(seen["affinity"]), sorted(choice)))
print("python-host.py: %s.zucpuinfo from %s, %d processors, a kept thread on %s"
      % (qt, where, len(available), panel.enabledProcessors()))
