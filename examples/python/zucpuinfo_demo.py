#!/usr/bin/python3
"""The demo host in Python: the processor panel in a window, with busy work
on a QThreadPool that runs only on the processors the user leaves enabled.
Works with the zucpuinfo module of either build (PyQt5.zucpuinfo or PyQt6.zucpuinfo)."""

import argparse
import hashlib
import sys


def parse_arguments():
    parser = argparse.ArgumentParser(description="The processor panel with busy work on a thread pool"
                                     " that follows the enabled processors.")
    parser.add_argument("--prefs", metavar="FILE", help="keep the preferences in this INI file")
    parser.add_argument("--load", metavar="N", type=int, default=0, help="run N busy tasks on the pool")
    parser.add_argument("--disable", metavar="LIST", default="",
                        help="disable these processors (indexes from 0, comma-separated) at start")
    parser.add_argument("--quit-after", metavar="SECONDS", type=float,
                        help="quit this long after the window shows")
    parser.add_argument("--print-usage", action="store_true", help="print every refresh's load")
    parser.add_argument("--qt", choices=["5", "6"], help="use PyQt5 or PyQt6 (default: 6 where installed)")
    return parser.parse_args()


def main():
    options = parse_arguments()  # before any display is looked for: --help works anywhere
    import importlib
    for qt in ["PyQt" + options.qt] if options.qt else ["PyQt6", "PyQt5"]:
        try:
            zucpuinfo = importlib.import_module(qt + ".zucpuinfo")
            break
        except ImportError as error:
            failure = error
    else:
        sys.exit("no zucpuinfo module: %s" % failure)
    QtCore = __import__(qt + ".QtCore", fromlist=["QtCore"])
    QtWidgets = __import__(qt + ".QtWidgets", fromlist=["QtWidgets"])

    app = zucpuinfo.ZuApplication(sys.argv)
    if options.prefs:
        pref = zucpuinfo.ZuPref(options.prefs)
        if pref.status() != zucpuinfo.ZuPref.Status.NoError:
            print(pref.errorString(), file=sys.stderr)
        app.setPref(pref)
    pref = app.pref()

    window = QtWidgets.QWidget()
    window.setWindowTitle("zucpuinfo from Python")
    layout = QtWidgets.QVBoxLayout(window)
    panel = zucpuinfo.ZuCpuInfoWnd()
    layout.addWidget(panel)
    lines = QtWidgets.QLabel()
    layout.addWidget(lines)
    selection = panel.processorSelection()

    # The stored count first, then the exact set the panel keeps beside it.
    if pref is not None and pref.value("SettingCpuCoreCount") is not None:
        panel.setCpuEnableNumber(int(pref.value("SettingCpuCoreCount")))
    panel.setExactChoiceKey("PythonDemoEnabledProcessors")
    if panel.exactChoiceProblem():
        print("ignoring the stored choice: " + panel.exactChoiceProblem(), file=sys.stderr)
    count = zucpuinfo.CZuCpuInfoEx.GetCpuNumber()
    off = {zucpuinfo.CZuCpuInfoEx.GetProcessorId(int(i)) for i in options.disable.split(",")
           if i.isdigit() and int(i) < count}
    if off:
        panel.setEnabledProcessors(panel.enabledProcessors() - off)  # silent: not stored

    # The pool's work follows the choice: each task pins its worker when
    # the set has changed, then hashes for a while (hashlib lets go of the
    # GIL, so the tasks load processors in parallel) and starts again.
    pool = QtCore.QThreadPool()
    pool.setMaxThreadCount(max(1, options.load))
    pinner = zucpuinfo.ZuThreadPoolPinner(pool)
    pinner.follow(selection)
    running = [True]
    block = bytes(1 << 20)

    def busy():
        for _ in range(50):
            hashlib.sha256(block).digest()
        if running[0]:
            pinner.start(busy)

    for _ in range(options.load):
        pinner.start(busy)

    def show(usage=None):
        available = panel.availableProcessors()
        enabled = panel.enabledProcessors()
        every = zucpuinfo.ZuProcessorSet(zucpuinfo.CZuCpuInfoEx.GetProcessorId(i) for i in range(count))
        text = ["mask 0x%08x" % (panel.cpuMask() & 0xffffffff),
                "enabled %d: %s" % (len(enabled), enabled)]
        if every - available:
            text.append("unavailable %s" % (every - available))
        if usage:
            text.append(usage)
        lines.setText("\n".join(text))
        if usage and options.print_usage:
            print(usage, flush=True)

    panel.totleCpuUsage.connect(show)
    selection.enabledSetChanged.connect(lambda enabled: (show(), print("enabled", enabled, flush=True)))
    show()

    QtGui = __import__(qt + ".QtGui", fromlist=["QtGui"])
    shortcut = getattr(QtWidgets, "QShortcut", None) or QtGui.QShortcut  # moved to QtGui in Qt 6
    shortcut(QtGui.QKeySequence("Ctrl+Q"), window, app.quit)
    window.resize(max(300, 40 * zucpuinfo.CZuCpuInfoEx.GetCpuNumber()), 160)
    window.show()
    if options.quit_after is not None:
        QtCore.QTimer.singleShot(int(options.quit_after * 1000), app.quit)
    code = app.exec()
    running[0] = False
    pool.waitForDone()
    return code


if __name__ == "__main__":
    sys.exit(main())
