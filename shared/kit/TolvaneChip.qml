import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// A selectable chip.
T.Button {
    id: control

    readonly property var d: TolvaneTheme.data
    readonly property var labelStyle: checked ? d.chipSelectedLabel : d.chipLabel

    checkable: true
    leftPadding: d.chipPaddingHorizontal
    rightPadding: d.chipPaddingHorizontal
    topPadding: d.chipPaddingVertical
    bottomPadding: d.chipPaddingVertical
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        color: control.labelStyle.color
        font.pixelSize: control.labelStyle.pixelSize
        font.weight: control.labelStyle.weight
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: control.d.chipRadius
        color: !control.enabled ? control.d.chipDisabled
             : control.checked ? control.d.chipSelectedColor : control.d.chipBackground
        border.width: control.visualFocus ? 2 : 0
        border.color: TolvaneTheme.accent
    }
}
