// The QML host of the package test (in-chroot.sh runs it with Qt 6's qml
// tool, offscreen): the panel of the installed module ZuCpuInfo, with its
// own model, must show one meter per processor and have sampled them once;
// then it quits with 0. It quits with 1 when the meters are missing or no
// sample comes within 30 seconds.
import QtQuick
import ZuCpuInfo

CpuPanel {
    id: panel

    Connections {
        target: panel.model
        function onRefreshed() {
            if (panel.meterCount < 1 || panel.meterCount !== panel.model.count
                    || panel.model.enabledCount < 1 || panel.meanText.indexOf("CPU:") !== 0) {
                console.log("quick-host: after the first refresh: " + panel.meterCount + " meters of "
                            + panel.model.count + " rows, " + panel.model.enabledCount
                            + " enabled, mean text '" + panel.meanText + "'")
                Qt.exit(1)
                return
            }
            console.log("quick-host: " + panel.meterCount + " meters, enabled " + panel.model.enabledText
                        + ", " + panel.meanText)
            Qt.exit(0)
        }
    }
    Timer {
        interval: 30000
        running: true
        onTriggered: {
            console.log("quick-host: the model did not refresh within 30 s")
            Qt.exit(1)
        }
    }
}
