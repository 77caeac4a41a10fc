"""Letting go of the Python objects in any order never crashes: each
order runs in a process of its own, so that a crash fails its case
instead of the whole run."""

import itertools
import os
import subprocess
import sys
import textwrap

import pytest

PRELUDE = textwrap.dedent("""
    import gc, importlib, os, sys, threading
    QtCore = importlib.import_module(os.environ.get("ZU_PYQT", "PyQt5") + ".QtCore")
    z = importlib.import_module(os.environ.get("ZU_PYQT", "PyQt5") + ".zucpuinfo")
    app = z.ZuApplication([sys.argv[0]])
""")


def run(script):
    completed = subprocess.run([sys.executable, "-c", PRELUDE + textwrap.dedent(script)],
                               capture_output=True, text=True, timeout=240)
    assert completed.returncode == 0, completed.stderr[-3000:]
    return completed.stdout


NAMES = ["panel", "selection", "keeper", "pinner", "pool"]


def test_every_order_of_panel_selection_keeper_pinner_pool():
    orders = list(itertools.permutations(NAMES))
    output = run("""
        import itertools
        orders = %r
        for order in orders:
            objects = {}
            objects["panel"] = z.ZuCpuInfoWnd()
            objects["selection"] = objects["panel"].processorSelection()
            objects["pool"] = QtCore.QThreadPool()
            objects["keeper"] = z.ZuThreadKeeper()
            objects["keeper"].follow(objects["selection"])
            objects["pinner"] = z.ZuThreadPoolPinner(objects["pool"])
            objects["pinner"].follow(objects["selection"])
            objects["pinner"].start(lambda: None)
            for name in order:
                del objects[name]
                gc.collect()
                # What is left still works, or says its C++ side is gone.
                for other in list(objects.values()):
                    try:
                        if isinstance(other, z.ZuProcessorSelection):
                            other.enabledProcessors()
                        elif isinstance(other, z.ZuCpuInfoWnd):
                            other.setCpuEnableNumber(-1)
                        elif isinstance(other, z.ZuThreadKeeper):
                            other.processors()
                            other.setProcessors({0})
                        elif isinstance(other, z.ZuThreadPoolPinner):
                            other.setProcessors({0})
                            other.start(lambda: None)
                    except RuntimeError as e:
                        assert "has been deleted" in str(e), e
                QtCore.QCoreApplication.processEvents()
        print(len(orders))
    """ % (orders,))
    assert output.strip() == str(len(orders))


def test_selection_outlived_by_its_python_object_raises():
    output = run("""
        panel = z.ZuCpuInfoWnd()
        selection = panel.processorSelection()
        keeper = z.ZuThreadKeeper()
        keeper.follow(selection)
        del panel
        gc.collect()
        try:
            selection.enabledProcessors()
        except RuntimeError as e:
            print("raised:", e)
        keeper.setProcessors({0})
        print(keeper.processors())
    """)
    assert "raised: wrapped C/C++ object of type ZuProcessorSelection has been deleted" in output
    assert output.splitlines()[-1] == "0"


def test_pool_gone_before_the_pinner_and_its_wrapped_functions():
    output = run("""
        pool = QtCore.QThreadPool()
        pinner = z.ZuThreadPoolPinner(pool)
        pinner.setProcessors({0})
        wrapped = pinner.wrap(lambda: "called")
        done = []
        pinner.start(lambda: done.append(1))
        pool.waitForDone()
        del pool      # the pinner keeps the Python pool alive
        gc.collect()
        pinner.start(lambda: done.append(2))
        pinner.pool().waitForDone()
        del pinner
        gc.collect()
        print(done, wrapped())
    """)
    assert output.strip() == "[1, 2] called"


def test_wrapped_function_outlives_the_pinner_while_its_pool_lives():
    output = run("""
        pool = QtCore.QThreadPool()
        pinner = z.ZuThreadPoolPinner(pool)
        pinner.setProcessors(z.ZuThreadAffinity.currentThreadAffinity())
        wrapped = pinner.wrap(lambda x: x * 2)
        del pinner
        gc.collect()
        out = []
        pool.start(lambda: out.append(wrapped(21)))
        pool.waitForDone()
        print(out)
    """)
    assert output.strip() == "[42]"


def test_keeper_gone_before_its_threads_end():
    output = run("""
        keeper = z.ZuThreadKeeper()
        keeper.setProcessors(z.ZuThreadAffinity.currentThreadAffinity())
        go = threading.Event()
        def work():
            keeper.addCurrentThread()
            go.wait(30)
        threads = [threading.Thread(target=work) for _ in range(3)]
        for t in threads: t.start()
        while keeper.threadCount() < 3: pass
        del keeper, work
        gc.collect()
        go.set()
        for t in threads: t.join()
        print("ok")
    """)
    assert output.strip() == "ok"


def test_pref_and_application_in_either_order():
    for first in ("pref", "app"):
        output = run("""
            import tempfile
            path = os.path.join(tempfile.mkdtemp(), "p.ini")
            pref = z.ZuPref(path)
            app.setPref(pref)
            panel = z.ZuCpuInfoWnd()
            panel.onCpuEnableStatusChanged(1, 0)
            del panel
            if %r == "pref":
                del pref
                gc.collect()
                print(app.pref().filePath() == path)
                del app
            else:
                del app
                gc.collect()
                print(pref.value("SettingCpuCoreCount") is not None)
                del pref
            gc.collect()
        """ % first)
        assert output.strip() == "True"


@pytest.mark.parametrize("first", ["app", "widgets"])
def test_application_and_top_level_widgets_in_either_order(first):
    # A host's main() that returns frees its locals in any order; widgets
    # that outlive the application are deleted with it.
    output = run("""
        QtWidgets = importlib.import_module(os.environ.get("ZU_PYQT", "PyQt5") + ".QtWidgets")
        window = QtWidgets.QWidget()
        layout = QtWidgets.QVBoxLayout(window)
        inside = z.ZuCpuInfoWnd()
        layout.addWidget(inside)
        alone = z.ZuCpuInfoWnd()
        meter = z.ZuCpuInfoWidget()
        window.show(); alone.show()
        if %r == "app":
            del app
            gc.collect()
            for w in (inside, alone, meter):
                try:
                    w.cpuMask() if isinstance(w, z.ZuCpuInfoWnd) else w.colorScheme()
                except RuntimeError as e:
                    assert "has been deleted" in str(e)
            del window, inside, alone, meter
        else:
            del window, inside, alone, meter
            gc.collect()
            del app
        gc.collect()
        print("ok")
    """ % first)
    assert output.strip() == "ok"
