import QtQuick
import QtTest
import ZuCpuInfo

// The QML panel on the fake backend's processors: one meter per row of its
// model, the rules (the last enabled processor cannot be disabled, an
// unavailable one is never enabled), toggles by the button's square and by
// Space, moving between meters with the keys, the mean, the enable-only
// choices, and a thread keeper that follows the choice.
Item {
    id: root
    width: 400
    height: 120

    CpuPanel {
        id: panel
        width: 400
        Component.onCompleted: model.running = false
    }

    ThreadKeeper {
        id: keeper
        model: panel.model
    }

    PoolPinner {
        id: pinner
        model: panel.model
    }

    SignalSpy {
        id: userSpy
        target: panel.model
        signalName: "enabledProcessorsChanged"
    }

    SignalSpy {
        id: toggleSpy
        signalName: "toggleRequested"
    }

    TestCase {
        name: "Panel"
        when: windowShown

        // ZU_FAKE_OFFLINE=1: processor 1 cannot be used.
        readonly property bool oneOffline: panel.model.data(panel.model.index(1, 0), ProcessorModel.AvailableRole) === false

        function init() {
            panel.model.enableAll()
            userSpy.clear()
        }

        function enabledRows() {
            let rows = []
            for (let i = 0; i < panel.meterCount; ++i) {
                if (panel.meterAt(i).processorEnabled)
                    rows.push(i)
            }
            return rows
        }

        function clickButton(i) {
            const meter = panel.meterAt(i)
            mouseClick(meter, meter.width - 10, 10)
        }

        function test_aMeterPerProcessor() {
            compare(panel.meterCount, 4)
            compare(panel.model.count, 4)
            for (let i = 0; i < 4; ++i) {
                compare(panel.meterAt(i).width, 80)
                compare(panel.meterAt(i).height, 20)
            }
            // One row while there is room.
            compare(panel.meterAt(3).y, panel.meterAt(0).y)
        }

        function test_wrapsWhenNarrow() {
            panel.width = 170
            tryCompare(panel.meterAt(2), "x", 0)
            verify(panel.meterAt(2).y > panel.meterAt(0).y)
            panel.width = 400
            tryCompare(panel.meterAt(2), "y", panel.meterAt(0).y)
        }

        function test_clickTogglesOnTheButtonOnly() {
            const meter = panel.meterAt(0)
            mouseClick(meter, 10, 30)
            verify(meter.processorEnabled)
            clickButton(0)
            verify(!meter.processorEnabled)
            compare(userSpy.count, 1)
            clickButton(0)
            verify(meter.processorEnabled)
            compare(userSpy.count, 2)
        }

        function test_lastEnabledCannotBeDisabled() {
            const available = oneOffline ? [0, 2, 3] : [0, 1, 2, 3]
            compare(enabledRows(), available)
            for (let k = 0; k < available.length - 1; ++k)
                clickButton(available[k])
            const last = available[available.length - 1]
            compare(enabledRows(), [last])
            verify(!panel.meterAt(last).canToggle)
            clickButton(last)
            panel.meterAt(last).forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(enabledRows(), [last])
            compare(panel.model.enabledCount, 1)
        }

        function test_unavailableNeverEnabled() {
            if (!oneOffline)
                skip("the run with processor 1 offline")
            const meter = panel.meterAt(1)
            verify(!meter.available)
            verify(!meter.processorEnabled)
            verify(!meter.canToggle)
            clickButton(1)
            verify(!meter.processorEnabled)
            verify(!panel.model.enableOnlyRow(1))
            verify(!panel.model.setProcessorEnabled(1, true))
            compare(enabledRows(), [0, 2, 3])
            compare(panel.model.enabledText, "0,2-3")
        }

        function test_keyboard() {
            panel.meterAt(0).forceActiveFocus()
            keyClick(Qt.Key_Right)
            verify(panel.meterAt(1).activeFocus)
            keyClick(Qt.Key_End)
            verify(panel.meterAt(3).activeFocus)
            keyClick(Qt.Key_Space)
            verify(!panel.meterAt(3).processorEnabled)
            keyClick(Qt.Key_Home)
            verify(panel.meterAt(0).activeFocus)
            keyClick(Qt.Key_Left)
            verify(panel.meterAt(0).activeFocus)
            keyClick(Qt.Key_Space)
            verify(!panel.meterAt(0).processorEnabled)
            compare(userSpy.count, 2)
        }

        function test_enableOnly() {
            verify(panel.model.enableOnlyRow(2))
            compare(enabledRows(), [2])
            verify(!panel.meterAt(2).canToggle)
            verify(panel.model.enableAll())
            compare(enabledRows(), oneOffline ? [0, 2, 3] : [0, 1, 2, 3])
        }

        function test_contextMenuKey() {
            panel.meterAt(2).forceActiveFocus()
            keyClick(Qt.Key_Menu)
            // The menu's first entry: only this processor.
            tryVerify(() => findMenuItem(root, "Enable only this processor") !== null)
            mouseClick(findMenuItem(root, "Enable only this processor"))
            tryCompare(panel.model, "enabledText", "2")
        }

        function findMenuItem(item, text) {
            // Popups live in the window's overlay.
            const overlay = item.Window.window ? item.Window.window.contentItem : item
            return findIn(overlay, text)
        }

        function findIn(item, text) {
            if (item.text === text && item.visible && item.width > 0)
                return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findIn(item.children[i], text)
                if (found)
                    return found
            }
            return null
        }

        // What the meters draw comes from the model's rows: the first
        // sample paints the graph's background, an unavailable processor
        // the hatched look, and a meter whose processor cannot be toggled
        // asks for no toggle.
        function test_metersDrawTheModel() {
            panel.model.refresh()
            for (let i = 0; i < panel.meterCount; ++i) {
                const image = grabImage(panel.meterAt(i))
                const hatched = panel.model.data(panel.model.index(i, 0), ProcessorModel.AvailableRole) === false
                verify(Qt.colorEqual(image.pixel(0, 0), "black") || hatched)
                let gray = 0
                for (let x = 0; x < 20; ++x) {
                    if (Qt.colorEqual(image.pixel(x, 10), Qt.rgba(170 / 255, 170 / 255, 170 / 255, 1)))
                        ++gray
                }
                compare(gray > 0, hatched, "meter " + i)
            }
            verify(panel.model.enableOnlyRow(2))
            const meter = panel.meterAt(2)
            verify(!meter.canToggle)
            verify(meter.processorEnabled)
            verify(!panel.meterAt(0).processorEnabled)
            toggleSpy.target = meter
            toggleSpy.clear()
            clickButton(2)
            meter.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(toggleSpy.count, 0)
        }

        function test_mean() {
            panel.model.refresh()
            compare(panel.meanText, panel.model.meanText)
            verify(/^CPU:[ 0-9]{2}\.[0-9]{2}%$/.test(panel.meanText))
        }

        function test_keeperAndPinnerFollowTheChoice() {
            compare(keeper.processorsText, panel.model.enabledText)
            verify(panel.model.enableOnlyRow(3))
            compare(keeper.processorsText, "3")
            compare(pinner.processorsText, "3")
            verify(keeper.keeper !== null)
            verify(pinner.pinner !== null)
        }
    }
}
