#!/usr/bin/python3
"""The demo host in Python: the processor panel in a window, with busy work
on a QThreadPool that runs only on the processors the user leaves enabled.
Works with the zucpuinfo module of either build (PyQt5.zucpuinfo or PyQt6.zucpuinfo)."""

import argparse
import hashlib
import sys
import threading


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
    parser.add_argument("--print-geometry", action="store_true",
                        help='before "ready", print "panel x y w h" and one "meter <i> x y w h" per meter'
                        " (in the window's coordinates)")
    parser.add_argument("--print-threads", action="store_true",
                        help='print "load thread <id>" (the system\'s thread id) when a pool worker'
                        " first runs busy work")
    parser.add_argument("--screenshot", metavar="FILE",
                        help='on quitting, save the window as a PNG picture and print "screenshot FILE"')
    parser.add_argument("--qt", choices=["5", "6"], help="use PyQt5 or PyQt6 (default: 6 where installed)")
    parser.epilog = ('Every change of the choice prints "enabled <list>" and "mask 0x<hex> count <n>'
                     ' set <list>" (lists such as 0-3,5, "none" for an empty one); "ready cpus <n>'
                     ' mask ... unavailable <list> window <id>" comes once the window is shown and the'
                     " first sample is in.")
    return parser.parse_args()


# The lines on standard output, whole even when pool workers print too.
print_lock = threading.Lock()


def emit(line):
    with print_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def list_word(processors):
    """A set as one word of a line: its list text, or "none"."""
    return str(processors) if len(processors) else "none"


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
    layout.addStretch(1)  # the room the window has beyond them goes below, as in the C++ demo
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
    workers = set()

    def busy():
        if options.print_threads and threading.get_native_id() not in workers:
            workers.add(threading.get_native_id())
            emit("load thread %d" % threading.get_native_id())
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
            emit(usage)

    def choice_line(enabled):
        return "mask 0x%x count %d set %s" % (panel.cpuMask() & 0xffffffff, len(enabled), list_word(enabled))

    # "ready" once the window is shown and the first sample is in, after
    # the geometry where asked for: scripts start driving the window then.
    ready = [False]

    def refreshed(usage):
        show(usage)
        if ready[0] or not window.isVisible():
            return
        ready[0] = True
        if options.print_geometry:
            corner = panel.mapTo(window, QtCore.QPoint(0, 0))
            emit("panel %d %d %d %d" % (corner.x(), corner.y(), panel.width(), panel.height()))
            meters = panel.findChildren(zucpuinfo.ZuCpuInfoWidget, "",
                                        QtCore.Qt.FindChildOption.FindDirectChildrenOnly)
            for i, meter in enumerate(meters):
                corner = meter.mapTo(window, QtCore.QPoint(0, 0))
                emit("meter %d %d %d %d %d" % (i, corner.x(), corner.y(), meter.width(), meter.height()))
        every = zucpuinfo.ZuProcessorSet(zucpuinfo.CZuCpuInfoEx.GetProcessorId(i) for i in range(count))
        emit("ready cpus %d %s unavailable %s window %d"
             % (count, choice_line(panel.enabledProcessors()), list_word(every - panel.availableProcessors()),
                int(window.winId())))

    def changed(enabled):
        show()
        emit("enabled %s" % enabled)
        emit(choice_line(enabled))

    panel.totleCpuUsage.connect(refreshed)
    selection.enabledSetChanged.connect(changed)
    show()

    # The screenshot on quitting, however the quit comes (Ctrl+Q,
    # --quit-after), while the window is still up.
    failed = [False]

    def save_screenshot():
        if window.grab().save(options.screenshot, "PNG"):
            emit("screenshot " + options.screenshot)
        else:
            print("cannot save the screenshot to %r" % options.screenshot, file=sys.stderr)
            failed[0] = True

    if options.screenshot:
        app.aboutToQuit.connect(save_screenshot)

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
    return code or (1 if failed[0] else 0)


if __name__ == "__main__":
    sys.exit(main())
