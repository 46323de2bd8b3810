import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// A filled text field; the placeholder is its hint.
T.TextField {
    id: control

    readonly property var d: TolvaneTheme.data

    leftPadding: d.inputPaddingHorizontal
    rightPadding: d.inputPaddingHorizontal
    topPadding: d.inputPaddingVertical
    bottomPadding: d.inputPaddingVertical
    implicitWidth: 240
    implicitHeight: Math.max(d.controlHeight, contentHeight + topPadding + bottomPadding)
    color: TolvaneTheme.ink
    selectionColor: d.focusColor
    selectedTextColor: TolvaneTheme.ink
    placeholderTextColor: d.inputLabel.color
    font.pixelSize: d.inputLabel.pixelSize
    verticalAlignment: TextInput.AlignVCenter

    Text {
        x: control.leftPadding
        width: control.width - control.leftPadding - control.rightPadding
        height: control.height
        verticalAlignment: Text.AlignVCenter
        visible: control.length === 0 && !control.preeditText
        text: control.placeholderText
        textFormat: Text.PlainText
        color: control.placeholderTextColor
        font: control.font
        elide: Text.ElideRight
    }

    background: Rectangle {
        radius: control.d.inputRadius
        color: control.d.inputFill
        border.width: control.activeFocus ? control.d.inputFocusBorderWidth : 0
        border.color: control.d.inputFocusBorder
    }
}
