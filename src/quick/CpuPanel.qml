import QtQuick
import QtQuick.Controls
import ZuCpuInfo

// The processor panel for Qt Quick: a meter per processor of the model, in
// a row that wraps into rows when the panel is too narrow, the mean load
// below them, and the panel's rules, which the model keeps: the last
// enabled processor cannot be disabled, an unavailable one is never
// enabled. Left and Right (Home, End) move between the meters, Space
// toggles, the context menu (right click, Menu, Shift+F10) offers the
// enable-only choices.
//
// The panel shows its model's selection, the owner of the choice: a model
// given a widget panel's selection, or one that a ThreadKeeper follows,
// makes them all follow the one choice. Every change by the user writes
// the enabled count to the host's store, and with exactChoiceKey set the
// exact choice, as the widget panel does.
FocusScope {
    id: panel

    property ProcessorModel model: ProcessorModel {}
    // The selection the model shows, for a ThreadKeeper or PoolPinner.
    readonly property ProcessorSelection selection: panel.model ? panel.model.selection : null
    // The key of the exact choice in the host's store: restored when set,
    // stored after every change by the user; empty leaves the model's as
    // it is (a widget panel on the same selection may have set one).
    property string exactChoiceKey: ""
    readonly property string exactChoiceProblem: panel.model ? panel.model.exactChoiceProblem : ""
    property int meterWidth: 80
    property int meterHeight: 20
    property int spacing: 2
    property int colorScheme: CpuMeter.ClassicColors
    property bool showMean: true
    readonly property string meanText: panel.model ? panel.model.meanText : ""
    readonly property int currentIndex: meters.currentIndex
    readonly property alias meterCount: repeater.count

    // The meter of row i, for a host's own use and for the tests.
    function meterAt(i) {
        return repeater.itemAt(i)
    }

    property bool _completed: false
    function _applyExactChoiceKey(bEvenEmpty) {
        if (!panel._completed || !panel.model || panel.model.exactChoiceKey === panel.exactChoiceKey)
            return
        if (bEvenEmpty || panel.exactChoiceKey !== "")
            panel.model.exactChoiceKey = panel.exactChoiceKey
    }
    onExactChoiceKeyChanged: _applyExactChoiceKey(true)
    onModelChanged: _applyExactChoiceKey(false)
    Component.onCompleted: {
        panel._completed = true
        _applyExactChoiceKey(false)
    }

    implicitWidth: Math.max(repeater.count * (meterWidth + spacing) - spacing, 1)
    implicitHeight: flow.height + (mean.visible ? mean.height : 0)

    Flow {
        id: flow
        width: panel.width > 0 ? panel.width : panel.implicitWidth
        spacing: panel.spacing
        // For screen readers, as the widget panel: a group named
        // "Processors" whose children are the meters, in processor order.
        Accessible.role: Accessible.Grouping
        Accessible.name: qsTr("Processors")

        QtObject {
            id: meters
            property int currentIndex: 0
        }

        Repeater {
            id: repeater
            model: panel.model

            CpuMeter {
                id: meter
                // The row's roles through "model": roles of the meter's own
                // names, as required properties, would hide its properties.
                required property int index
                required property var model

                history: model.history
                processorEnabled: model.processorEnabled
                available: model.available
                canToggle: model.canToggle

                width: panel.meterWidth
                height: panel.meterHeight
                colorScheme: panel.colorScheme
                focus: index === meters.currentIndex

                // What assistive technologies see, in the widget meter's
                // words: a progress bar described by its newest load in
                // whole percent and its state, or by why its processor
                // cannot be used, with the toggle as its press action for
                // as long as the meter offers its button. (Qt Quick gives a
                // progress bar no value interface: the figure is in the
                // description.)
                Accessible.role: Accessible.ProgressBar
                Accessible.name: qsTr("CPU %1").arg(index)
                Accessible.description: {
                    if (!available)
                        return qsTr("CPU %1 is not available to this application").arg(index)
                    if (loadPercent < 0)
                        return processorEnabled ? qsTr("Enabled") : qsTr("Disabled")
                    return (processorEnabled ? qsTr("Load %1%, enabled") : qsTr("Load %1%, disabled"))
                        .arg(loadPercent)
                }

                // Qt Quick offers the press action while a handler is
                // connected to it: connected while the meter can toggle.
                function _accessiblePress() {
                    if (meter.canToggle)
                        panel.model.toggle(meter.index)
                }
                function _offerAccessiblePress() {
                    if (meter.canToggle && !meter._pressOffered)
                        meter.Accessible.pressAction.connect(meter._accessiblePress)
                    else if (!meter.canToggle && meter._pressOffered)
                        meter.Accessible.pressAction.disconnect(meter._accessiblePress)
                    meter._pressOffered = meter.canToggle
                }
                property bool _pressOffered: false
                onCanToggleChanged: _offerAccessiblePress()
                Component.onCompleted: _offerAccessiblePress()

                onToggleRequested: panel.model.toggle(index)
                onActiveFocusChanged: if (activeFocus) meters.currentIndex = index

                Keys.onPressed: (event) => {
                    let next = -1
                    if (event.key === Qt.Key_Left)
                        next = Math.max(0, index - 1)
                    else if (event.key === Qt.Key_Right)
                        next = Math.min(repeater.count - 1, index + 1)
                    else if (event.key === Qt.Key_Home)
                        next = 0
                    else if (event.key === Qt.Key_End)
                        next = repeater.count - 1
                    else if (event.key === Qt.Key_Menu
                             || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
                        menu.openFor(index, meter, meter.width / 2, meter.height / 2)
                        event.accepted = true
                        return
                    }
                    if (next >= 0) {
                        meters.currentIndex = next
                        repeater.itemAt(next).forceActiveFocus()
                        event.accepted = true
                    }
                }

                // The menu on a right click. Qt Quick takes the pointer of
                // some Wayland seats for a touchpad, whose taps reach the
                // handler whatever their button: the button is checked here.
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: (eventPoint, button) => {
                        if (button === Qt.RightButton)
                            menu.openFor(meter.index, meter, eventPoint.position.x, eventPoint.position.y)
                    }
                }
            }
        }
    }

    Text {
        id: mean
        visible: panel.showMean
        anchors.top: flow.bottom
        text: panel.meanText
    }

    Menu {
        id: menu
        property int row: -1

        function openFor(row, item, x, y) {
            menu.row = row
            menu.popup(item, x, y)
        }

        MenuItem {
            text: qsTr("Enable only this processor")
            enabled: menu.row >= 0 && panel.model.data(panel.model.index(menu.row, 0), ProcessorModel.AvailableRole)
            onTriggered: panel.model.enableOnlyRow(menu.row)
        }
        MenuItem {
            text: qsTr("Enable all available processors")
            onTriggered: panel.model.enableAll()
        }
    }
}
