import QtQuick
import QtQuick.Window
import ZuCpuInfo

Window {
    id: window
    title: "zucpuinfo-quick-demo"
    visible: true
    width: Math.max(panel.implicitWidth + 16, 240)
    height: panel.implicitHeight + chosen.height + 24

    ProcessorModel {
        id: processors
        objectName: "processors"
    }

    CpuPanel {
        id: panel
        objectName: "panel"
        x: 8
        y: 8
        width: window.width - 16
        model: processors
        focus: true
    }

    Text {
        id: chosen
        anchors.top: panel.bottom
        anchors.topMargin: 4
        x: 8
        text: "Enabled: " + processors.enabledText
    }

    Shortcut {
        sequence: "Ctrl+Q"
        onActivated: window.close()
    }
}
