"""Pinning from Python, read back with os.sched_getaffinity(0) inside the
threads themselves: threading.Threads kept by a ZuThreadKeeper, a PyQt
QThreadPool's work started through ZuThreadPoolPinner with Python
callables and runnables, and the calls that must let go of the GIL."""

import os
import sys
import threading
import time

import pytest

from conftest import QtCore, event_loop, zucpuinfo, need_available, processor_id

S = zucpuinfo.ZuProcessorSet
Affinity = zucpuinfo.ZuThreadAffinity


def two_choices():
    """Two different non-empty sets of processors this process can use."""
    ids = [processor_id(i) for i in need_available(2)]
    return S(ids[:1]), S(ids[1:])


def test_restricted_run_sees_only_its_processors(panel):
    # Under taskset (the second ctest run) the panel offers exactly what
    # the process may run on.
    allowed = S(os.sched_getaffinity(0))
    assert panel.availableProcessors() == allowed
    restricted = os.environ.get("ZU_RESTRICTED_TO")
    if restricted:
        assert allowed == S.fromListText(restricted)


class KeptThread(threading.Thread):
    """Registers itself with the keeper, then reports its affinity each
    time it is asked to."""

    def __init__(self, keeper):
        super().__init__(daemon=True)
        self.keeper = keeper
        self.result = None
        self.ask = threading.Event()
        self.answered = threading.Event()
        self.affinity = None
        self.stop = False

    def run(self):
        self.result = self.keeper.addCurrentThread()
        self.affinity = os.sched_getaffinity(0)
        self.answered.set()
        while not self.stop:
            if self.ask.wait(0.05):
                self.ask.clear()
                self.affinity = os.sched_getaffinity(0)
                self.answered.set()

    def read(self):
        self.answered.clear()
        self.ask.set()
        assert self.answered.wait(30)
        return self.affinity


def test_keeper_pins_python_threads_and_follows_the_panel(panel):
    first, second = two_choices()
    panel.setEnabledProcessors(first)
    keeper = zucpuinfo.ZuThreadKeeper()
    keeper.follow(panel.processorSelection())
    threads = [KeptThread(keeper) for _ in range(3)]
    for thread in threads:
        thread.start()
    for thread in threads:
        assert thread.answered.wait(30)
        assert thread.result.isPinned() and thread.result.error() == zucpuinfo.ZuPinResult.Error.NoError
        assert S(thread.affinity) == first == thread.result.applied()
    assert keeper.threadCount() == 3
    # The main thread is never pinned.
    assert S(os.sched_getaffinity(0)) == panel.availableProcessors()

    panel.setEnabledProcessors(second)
    for thread in threads:
        assert S(thread.read()) == second

    for thread in threads:
        thread.stop = True
        thread.join()
    assert keeper.checkThreads() == 0 or keeper.threadCount() == 0


def test_keeper_puts_back_a_thread_moved_from_outside(app):
    first, second = two_choices()
    keeper = zucpuinfo.ZuThreadKeeper()
    keeper.setProcessors(first)
    thread = KeptThread(keeper)
    thread.start()
    assert thread.answered.wait(30)
    os.sched_setaffinity(thread.native_id, set(second))
    assert S(thread.read()) == second
    keeper.checkThreads()
    assert S(thread.read()) == first
    thread.stop = True
    thread.join()


def test_refused_pins_are_results_not_exceptions(app):
    outcome = {}

    def work():
        outcome["empty"] = Affinity.pinCurrentThread(S())
        outcome["none"] = Affinity.pinCurrentThread({4000000})

    thread = threading.Thread(target=work)
    thread.start()
    thread.join()
    empty, none = outcome["empty"], outcome["none"]
    assert not empty and empty.error() == zucpuinfo.ZuPinResult.Error.EmptySet
    assert empty.errorString()
    assert not none.isPinned() and none.error() == zucpuinfo.ZuPinResult.Error.NoAvailableProcessor
    assert 4000000 in none.unavailable()
    # The library's own sentence names the processors.
    assert "4000000" in none.errorString()


def test_pin_native_thread_by_ident(app):
    first, _ = two_choices()
    started, done = threading.Event(), threading.Event()
    seen = {}

    def work():
        started.set()
        done.wait(30)
        seen["affinity"] = os.sched_getaffinity(0)

    thread = threading.Thread(target=work)
    thread.start()
    started.wait(30)
    result = Affinity.pinNativeThread(thread.ident, first)
    assert result.isPinned()
    assert Affinity.nativeThreadAffinity(thread.ident) == first
    done.set()
    thread.join()
    assert S(seen["affinity"]) == first


class EventLoopThread(QtCore.QThread):
    """A QThread whose run() is Python: it needs the GIL to turn its event
    loop, where the pin of another thread's pinThread() runs."""

    def __init__(self):
        super().__init__()
        self.stop = False
        self.affinity = None

    def run(self):
        while not self.stop:
            QtCore.QCoreApplication.processEvents()
            time.sleep(0.005)
        self.affinity = os.sched_getaffinity(0)


def test_pin_thread_releases_the_gil_while_it_waits(app):
    first, _ = two_choices()
    thread = EventLoopThread()
    thread.start()
    time.sleep(0.05)
    # Held, the GIL would keep the thread from its events until the
    # timeout: ThreadUnreachable.
    result = Affinity.pinThread(thread, first, 0, 20000)
    assert result.isPinned(), result.errorString()
    thread.stop = True
    assert thread.wait(30000)
    assert S(thread.affinity) == first


def record_affinity(results, lock):
    def work():
        with lock:
            results.append(S(os.sched_getaffinity(0)))
    return work


def test_pinner_runs_python_callables_on_the_choice(panel):
    first, second = two_choices()
    panel.setEnabledProcessors(first)
    pool = QtCore.QThreadPool()
    pool.setMaxThreadCount(3)
    pinner = zucpuinfo.ZuThreadPoolPinner(pool)
    pinner.follow(panel.processorSelection())
    assert pinner.pool() is pool
    results, lock = [], threading.Lock()
    for _ in range(12):
        pinner.start(record_affinity(results, lock))
    assert pool.waitForDone(30000)
    assert results == [first] * 12

    panel.setEnabledProcessors(second)
    del results[:]
    for _ in range(12):
        pinner.start(record_affinity(results, lock), 1)
    assert pool.waitForDone(30000)
    assert results == [second] * 12
    assert pinner.failedPins() == 0


def test_wrapped_function_pins_the_worker_that_calls_it(app):
    first, second = two_choices()
    pool = QtCore.QThreadPool()
    pinner = zucpuinfo.ZuThreadPoolPinner(pool)
    pinner.setProcessors(first)
    seen = []

    def work(a, b=0):
        seen.append((a + b, S(os.sched_getaffinity(0))))
        return a + b

    wrapped = pinner.wrap(work)
    assert wrapped(1, b=2) == 3  # on the main thread: run, not pinned
    seen.clear()
    pool.start(lambda: wrapped(2, b=5))
    assert pool.waitForDone(30000)
    assert seen == [(7, first)]
    pinner.setProcessors(second)
    pool.start(lambda: wrapped(1))
    assert pool.waitForDone(30000)
    assert seen[-1] == (1, second)


def test_main_thread_is_not_pinned_by_a_wrapped_call(app):
    first, _ = two_choices()
    before = os.sched_getaffinity(0)
    pinner = zucpuinfo.ZuThreadPoolPinner()
    pinner.setProcessors(first)
    assert pinner.wrap(lambda: 4)() == 4
    assert os.sched_getaffinity(0) == before


class Runnable(QtCore.QRunnable):
    def __init__(self, results, lock):
        super().__init__()
        self.results, self.lock = results, lock

    def run(self):
        with self.lock:
            self.results.append(S(os.sched_getaffinity(0)))


@pytest.mark.parametrize("auto_delete", [True, False])
def test_pinner_runs_python_runnables(app, auto_delete):
    first, _ = two_choices()
    pool = QtCore.QThreadPool()
    pinner = zucpuinfo.ZuThreadPoolPinner(pool)
    pinner.setProcessors(first)
    results, lock = [], threading.Lock()
    kept = Runnable(results, lock)
    kept.setAutoDelete(auto_delete)
    pinner.start(kept)
    # No Python reference left: the bindings keep it until it has run.
    for _ in range(5):
        runnable = Runnable(results, lock)
        runnable.setAutoDelete(auto_delete)
        pinner.start(runnable)
        del runnable
    assert pool.waitForDone(30000)
    assert results == [first] * 6
    kept.run()  # still alive: Python owns it


def test_try_start_takes_work_only_with_a_free_worker(app):
    first, _ = two_choices()
    pool = QtCore.QThreadPool()
    pool.setMaxThreadCount(1)
    pinner = zucpuinfo.ZuThreadPoolPinner(pool)
    pinner.setProcessors(first)
    gate = threading.Event()
    pinner.start(lambda: gate.wait(30))
    time.sleep(0.05)
    results, lock = [], threading.Lock()
    refused = Runnable(results, lock)
    assert not pinner.tryStart(refused)
    gate.set()
    assert pool.waitForDone(30000)
    assert pinner.tryStart(Runnable(results, lock))
    assert pool.waitForDone(30000)
    assert results == [first]


def test_an_exception_in_work_goes_to_excepthook_and_the_pool_goes_on(app, monkeypatch):
    pool = QtCore.QThreadPool()
    pinner = zucpuinfo.ZuThreadPoolPinner(pool)
    caught = []
    monkeypatch.setattr(sys, "excepthook", lambda *info: caught.append(info[1]))

    def fails():
        raise RuntimeError("from the work")

    ran = []
    pinner.start(fails)
    pinner.start(lambda: ran.append(1))
    assert pool.waitForDone(30000)
    assert ran == [1]
    assert len(caught) == 1 and str(caught[0]) == "from the work"


def test_a_handle_of_no_thread_is_a_result(app):
    keeper = zucpuinfo.ZuThreadKeeper()
    keeper.setProcessors({processor_id(need_available(1)[0])})
    result = keeper.addNativeThread(0)
    assert not result.isPinned()
    assert result.error() == zucpuinfo.ZuPinResult.Error.ThreadFinished
    assert "finished" in result.errorString()
