import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

T.ToolTip {
    id: control

    readonly property var d: TolvaneTheme.data

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 6
    delay: 500
    padding: 8
    leftPadding: 10
    rightPadding: 10
    implicitWidth: Math.min(360, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: control.d.tooltipText.color
        font.pixelSize: control.d.tooltipText.pixelSize
        font.weight: control.d.tooltipText.weight
    }

    background: Rectangle {
        radius: control.d.tooltipRadius
        color: control.d.tooltipBackground
    }
}
