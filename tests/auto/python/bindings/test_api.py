"""The rest of the module: the sampler, availability, topology, the
preference store's errors as exceptions, ZuApplication's arguments, and
the type hints."""

import ast
import os
import stat
import subprocess
import sys

import pytest

from conftest import zucpuinfo

S = zucpuinfo.ZuProcessorSet


def test_sampler_gives_a_load_per_processor(app):
    sampler = zucpuinfo.CZuCpuInfoEx()
    count = zucpuinfo.CZuCpuInfoEx.GetCpuNumber()
    assert count >= 1
    mean, loads = sampler.GetCpuUsage()
    assert len(loads) == count
    assert all(isinstance(x, float) for x in loads)
    assert 0.0 <= mean <= 100.0 + 1e-3
    ids = [zucpuinfo.CZuCpuInfoEx.GetProcessorId(i) for i in range(count)]
    assert ids == sorted(set(ids))


def test_availability_and_topology_agree(app):
    availability = zucpuinfo.ZuProcessorAvailability()
    availability.refresh()
    assert availability.count() == zucpuinfo.CZuCpuInfoEx.GetCpuNumber()
    assert availability.availableSet() == S(os.sched_getaffinity(0))
    state = zucpuinfo.ZuProcessorAvailability.State
    for i in range(availability.count()):
        assert availability.isAvailable(i) == (availability.state(i) == state.Available)
    snapshot = zucpuinfo.ZuProcessorAvailability(availability)
    assert snapshot.availableSet() == availability.availableSet()
    topology = zucpuinfo.ZuProcessorTopology.system()
    assert topology == zucpuinfo.ZuProcessorTopology.system()
    for pid in topology.processors():
        assert pid in topology.coreProcessors(pid)
        assert topology.coreProcessors(pid) <= topology.packageProcessors(pid)
        assert isinstance(topology.placeText(pid), str)
        kind = zucpuinfo.ZuProcessorTopology.Kind
        assert topology.kind(pid) in (kind.Unknown, kind.Performance, kind.Efficiency)


def test_pref_write_failure_raises_with_the_store_message(app, tmp_path):
    folder = tmp_path / "ro"
    folder.mkdir()
    path = folder / "prefs.ini"
    store = zucpuinfo.ZuPref(str(path))
    assert store.setValue("Key", 3) is True
    assert store.value("Key") == 3
    if os.geteuid() == 0:
        # root writes anyway: a path that names a folder is refused for everyone.
        store = zucpuinfo.ZuPref(str(folder))
    else:
        folder.chmod(stat.S_IRUSR | stat.S_IXUSR)
    failures = []
    store.writeFailed.connect(lambda key, reason: failures.append((key, reason)))
    with pytest.raises(OSError) as raised:
        store.setValue("Key", 4, True)
    assert str(raised.value) == store.errorString() != ""
    assert failures == [("Key", store.errorString())]
    assert store.value("Key") == 4  # still holds for the session
    folder.chmod(stat.S_IRWXU)


def test_refused_file_is_told_not_raised(app, tmp_path):
    path = tmp_path / "bad.ini"
    path.write_text("; a comment a rewrite would lose\nA=1\n")
    store = zucpuinfo.ZuPref(str(path))
    assert store.status() == zucpuinfo.ZuPref.Status.FormatError
    assert "bad.ini" in store.errorString()


def test_application_takes_out_qt_options():
    script = ("import sys, importlib; importlib.import_module(sys.argv[1] + '.QtWidgets');"
              "z = importlib.import_module(sys.argv[1] + '.zucpuinfo'); argv = ['prog', '-platform', 'offscreen', '--mine'];"
              "app = z.ZuApplication(argv); print(argv, type(app.pref()).__name__,"
              " z.ZuApplication.instance() is app)")
    out = subprocess.run([sys.executable, "-c", script, os.environ.get("ZU_PYQT", "PyQt5")],
                         capture_output=True, text=True, timeout=60)
    assert out.returncode == 0, out.stderr
    assert out.stdout.strip() == "['prog', '--mine'] ZuPref True"


def test_type_hints_name_the_api():
    # Beside the module, where editors and mypy look for it.
    with open(os.path.join(os.path.dirname(zucpuinfo.__file__), "zucpuinfo.pyi")) as f:
        tree = ast.parse(f.read())
    classes = {node.name for node in tree.body if isinstance(node, ast.ClassDef)}
    assert {"ZuCpuInfoWnd", "ZuCpuInfoWidget", "CZuCpuInfoEx", "ZuProcessorSet", "ZuProcessorSelection",
            "ZuProcessorAvailability", "ZuProcessorTopology", "ZuThreadAffinity", "ZuThreadKeeper",
            "ZuThreadPoolPinner", "ZuPinResult", "ZuPref", "ZuApplication"} <= classes
