import QtQuick
import Vesk.Ui

// An overlay label (a gallery counter, …) on a translucent black pill.
Rectangle {
    id: pill

    property string text
    // The label's font; callers such as the gallery counter set their own.
    property font font: Qt.font({ pixelSize: 14, weight: Font.DemiBold })
    // A soft black shadow under the text, for labels over bright pictures.
    property bool shadowed: false

    implicitWidth: label.implicitWidth + 24
    implicitHeight: Math.max(32, label.implicitHeight + 12)
    radius: 24
    color: Qt.rgba(0, 0, 0, 0.48)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.22)

    // Two offset copies fade the shadow out without a shader, so it draws
    // on every scene graph backend.
    Repeater {
        model: pill.shadowed ? [{ "dy": 2, "alpha": 0.22 }, { "dy": 1, "alpha": 0.5 }] : []
        Text {
            required property var modelData
            x: label.x
            y: label.y + modelData.dy
            text: pill.text
            textFormat: Text.PlainText
            font: pill.font
            color: Qt.rgba(0, 0, 0, modelData.alpha)
        }
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        textFormat: Text.PlainText
        color: "white"
        font: pill.font
    }
}
