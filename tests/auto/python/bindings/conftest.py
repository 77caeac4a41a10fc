"""What the tests of the Python module share: the PyQt of the build
(ZU_PYQT), one ZuApplication for the whole run with a preference store of
its own, and panels shown offscreen whose meters can be clicked."""

import importlib
import os
import sys

import pytest

PYQT = os.environ.get("ZU_PYQT", "PyQt5")
QtCore = importlib.import_module(PYQT + ".QtCore")
QtWidgets = importlib.import_module(PYQT + ".QtWidgets")
QtTest = importlib.import_module(PYQT + ".QtTest")

zucpuinfo = importlib.import_module(PYQT + ".zucpuinfo")

LeftButton = QtCore.Qt.MouseButton.LeftButton
NoModifier = QtCore.Qt.KeyboardModifier.NoModifier


def event_loop(ms=0):
    """Runs the event loop for ms milliseconds (at least one pass)."""
    QtTest.QTest.qWait(ms)


@pytest.fixture(scope="session")
def app(tmp_path_factory):
    application = QtWidgets.QApplication.instance()
    if application is None:
        application = zucpuinfo.ZuApplication([sys.argv[0]])
    assert isinstance(application, zucpuinfo.ZuApplication)
    pref = zucpuinfo.ZuPref(str(tmp_path_factory.mktemp("pref") / "prefs.ini"))
    application.setPref(pref)
    yield application


@pytest.fixture
def pref(app, tmp_path):
    """A fresh store for the test, handed to the application."""
    store = zucpuinfo.ZuPref(str(tmp_path / "prefs.ini"))
    app.setPref(store)
    yield store


def meters_of(panel):
    """The panel's meters in processor order."""
    layout = panel.layout()
    meters = []
    for i in range(layout.count()):
        widget = layout.itemAt(i).widget()
        if isinstance(widget, zucpuinfo.ZuCpuInfoWidget):
            meters.append(widget)
    return meters


def click_button(meter):
    """A left click in the middle of the meter's button square."""
    QtTest.QTest.mouseClick(meter, LeftButton, NoModifier, QtCore.QPoint(meter.width() - 10, 10))


def available_indexes():
    """The indexes of the processors this process can use."""
    availability = zucpuinfo.ZuProcessorAvailability()
    availability.refresh()
    return [i for i in range(availability.count()) if availability.isAvailable(i)]


def processor_id(index):
    return zucpuinfo.CZuCpuInfoEx.GetProcessorId(index)


@pytest.fixture
def panel(app, pref):
    wnd = zucpuinfo.ZuCpuInfoWnd()
    wnd.resize(50 * zucpuinfo.CZuCpuInfoEx.GetCpuNumber(), 80)
    wnd.show()
    assert QtTest.QTest.qWaitForWindowExposed(wnd)
    yield wnd
    wnd.close()
    wnd.deleteLater()
    event_loop()


def need_available(n):
    indexes = available_indexes()
    if len(indexes) < n:
        pytest.skip("needs %d processors this process can use, has %d" % (n, len(indexes)))
    return indexes
