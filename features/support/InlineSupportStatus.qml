import QtQuick
import Vesk.Ui

// A status line in a panel: an error in red, anything else with an inbox icon.
GlassPanel {
    id: status

    property string text
    property bool isError: false

    implicitHeight: line.implicitHeight + 32

    Row {
        id: line
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        TolvaneIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: status.isError ? "error_outline_rounded" : "inbox_rounded"
            color: status.isError ? "#F04438" : TolvaneTheme.muted
        }
        Text {
            objectName: status.objectName ? status.objectName + "-text" : ""
            width: parent.width - 36
            anchors.verticalCenter: parent.verticalCenter
            text: status.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TolvaneTheme.ink
            font.pixelSize: 15
            font.weight: 600
        }
    }
}
