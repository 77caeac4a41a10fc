"""The panel from Python: toggles by click, the mask and set signals in
their order, the enable rules, the preference write, and the host's
silent calls."""

import re

import pytest

from conftest import (QtCore, event_loop, zucpuinfo, meters_of, click_button, available_indexes,
                      processor_id, need_available)

S = zucpuinfo.ZuProcessorSet


class Recorder:
    """Every signal of the panel and its selection, in order, with the
    preference value each one found."""

    def __init__(self, panel, pref):
        self.events = []
        selection = panel.processorSelection()
        value = lambda: pref.value("SettingCpuCoreCount")
        panel.cpuAffinityChanged.connect(lambda mask: self.events.append(("mask", mask, value())))
        selection.enabledProcessorsChanged.connect(
            lambda s: self.events.append(("enabledProcessors", S(s), value())))
        selection.enabledSetChanged.connect(lambda s: self.events.append(("enabledSet", S(s), value())))

    def names(self):
        return [e[0] for e in self.events]


def mask_of(ids_by_index, enabled):
    mask = 0
    for index, pid in enumerate(ids_by_index):
        if pid in enabled:
            mask |= 1 << (index % 32)
    return mask - (1 << 32) if mask >= 1 << 31 else mask


def processor_ids():
    return [processor_id(i) for i in range(zucpuinfo.CZuCpuInfoEx.GetCpuNumber())]


def test_starts_with_every_available_processor_enabled(panel):
    available = S(processor_id(i) for i in available_indexes())
    assert panel.availableProcessors() == available
    assert panel.enabledProcessors() == available
    assert panel.processorSelection().enabledProcessors() == available
    assert len(meters_of(panel)) == zucpuinfo.CZuCpuInfoEx.GetCpuNumber()


def test_click_toggles_signals_in_order_then_writes_the_count(panel, pref):
    first, second = need_available(2)[:2]
    pref.setValue("SettingCpuCoreCount", -7)
    recorder = Recorder(panel, pref)
    before = panel.enabledProcessors()
    meter = meters_of(panel)[second]

    click_button(meter)

    after = before - {processor_id(second)}
    assert panel.enabledProcessors() == after
    assert recorder.events == [
        ("mask", mask_of(processor_ids(), after), -7),
        ("enabledProcessors", after, -7),
        ("enabledSet", after, -7),
    ]
    assert panel.cpuMask() == mask_of(processor_ids(), after)
    assert pref.value("SettingCpuCoreCount") == len(after)

    recorder.events.clear()
    click_button(meter)
    assert panel.enabledProcessors() == before
    assert recorder.names() == ["mask", "enabledProcessors", "enabledSet"]
    assert pref.value("SettingCpuCoreCount") == len(before)


def test_last_enabled_processor_cannot_be_disabled(panel, pref):
    indexes = need_available(2)
    only = indexes[0]
    panel.setEnabledProcessors({processor_id(only)})
    recorder = Recorder(panel, pref)
    click_button(meters_of(panel)[only])
    assert recorder.events == []
    assert panel.enabledProcessors() == {processor_id(only)}
    # Another one enabled again: the first offers its button once more.
    click_button(meters_of(panel)[indexes[1]])
    click_button(meters_of(panel)[only])
    assert panel.enabledProcessors() == {processor_id(indexes[1])}


def test_unavailable_processor_offers_no_toggle(panel, pref):
    available = set(available_indexes())
    unavailable = [i for i in range(zucpuinfo.CZuCpuInfoEx.GetCpuNumber()) if i not in available]
    if not unavailable:
        pytest.skip("every processor is available to this process (the taskset run has some that are not)")
    recorder = Recorder(panel, pref)
    click_button(meters_of(panel)[unavailable[0]])
    assert recorder.events == []
    assert processor_id(unavailable[0]) not in panel.enabledProcessors()


@pytest.mark.parametrize("call", ["setCpuAffinity", "setEnabledProcessors", "setCpuEnableNumber"])
def test_host_calls_are_silent_but_for_the_set_signal(panel, pref, call):
    indexes = need_available(2)
    target_index = indexes[0]
    target = S([processor_id(target_index)])
    pref.setValue("SettingCpuCoreCount", -7)
    recorder = Recorder(panel, pref)
    arguments = {
        "setCpuAffinity": 1 << (target_index % 32),
        "setEnabledProcessors": target,
        "setCpuEnableNumber": 1,
    }[call]
    getattr(panel, call)(arguments)
    if call == "setCpuEnableNumber":
        # The count enables the first available processors.
        target = S([processor_id(indexes[0])])
    assert panel.enabledProcessors() == target
    assert recorder.events == [("enabledSet", target, -7)]
    assert pref.value("SettingCpuCoreCount") == -7
    # The same again changes nothing and says nothing.
    getattr(panel, call)(arguments)
    assert len(recorder.events) == 1


def test_host_toggle_call_signals_and_writes(panel, pref):
    indexes = need_available(2)
    recorder = Recorder(panel, pref)
    panel.onCpuEnableStatusChanged(0, indexes[1])
    assert recorder.names() == ["mask", "enabledProcessors", "enabledSet"]
    assert pref.value("SettingCpuCoreCount") == len(panel.enabledProcessors())


def test_enable_number_outside_the_processors_raises(panel):
    count = zucpuinfo.CZuCpuInfoEx.GetCpuNumber()
    for bad in (-2, count + 1):
        with pytest.raises(ValueError, match="outside -1 to %d" % count):
            panel.setCpuEnableNumber(bad)
    panel.setCpuEnableNumber(-1)
    assert panel.enabledProcessors() == panel.availableProcessors()


def test_refresh_emits_the_mean_load_text(panel):
    texts = []
    panel.totleCpuUsage.connect(texts.append)
    panel.showCpuUsage()
    assert len(texts) == 1
    # "CPU:%5.2f%": at least five characters wide, a full stop, two decimals.
    assert re.fullmatch(r"CPU:[ \d]*\d\.\d\d%", texts[0]) and len(texts[0]) >= 10, texts[0]


def test_timer_refreshes_from_the_event_loop(panel):
    texts = []
    panel.totleCpuUsage.connect(texts.append)
    event_loop(2300)
    assert len(texts) >= 1


def test_properties(panel):
    scheme = zucpuinfo.ZuCpuInfoWidget.ColorScheme
    panel.setColorScheme(scheme.HighContrastColors)
    assert panel.colorScheme() == scheme.HighContrastColors
    assert all(m.colorScheme() == scheme.HighContrastColors for m in meters_of(panel))
    assert panel.property("colorScheme") == scheme.HighContrastColors
    assert panel.setProperty("groupSelection", True) and panel.isGroupSelectionEnabled()
    panel.setMinimumMeterWidth(70)
    assert panel.minimumMeterWidth() == 50
    panel.setTopologyOrder(True)
    assert panel.property("topologyOrder") is True


def test_exact_choice_is_stored_and_restored(app, pref):
    first, second = need_available(2)[:2]
    panel = zucpuinfo.ZuCpuInfoWnd()
    panel.resize(50 * zucpuinfo.CZuCpuInfoEx.GetCpuNumber(), 80)
    panel.show()
    panel.setExactChoiceKey("Exact")
    click_button(meters_of(panel)[second])
    stored = pref.value("Exact")
    # The enabled ones among those available; the others keep the state
    # the user last gave them (enabled: never touched).
    assert S.fromListText(stored) & panel.availableProcessors() == panel.enabledProcessors()
    assert processor_id(second) not in S.fromListText(stored)
    again = zucpuinfo.ZuCpuInfoWnd()
    again.setExactChoiceKey("Exact")
    assert again.enabledProcessors() == panel.enabledProcessors()
    assert again.exactChoiceProblem() == ""
    pref.setValue("Broken", "x")
    third = zucpuinfo.ZuCpuInfoWnd()
    third.setExactChoiceKey("Broken")
    assert third.exactChoiceProblem() != ""


def test_meter_alone(app):
    meter = zucpuinfo.ZuCpuInfoWidget()
    states = []
    meter.enableState.connect(lambda state, index: states.append((state, index)))
    meter.setQueueIndex(3)
    meter.resize(40, 80)
    meter.show()
    meter.addCpuInfo(0.5)
    click_button(meter)
    assert states == [(0, 3)]
    meter.setEnableShowBt(False)
    click_button(meter)
    assert states == [(0, 3)]
