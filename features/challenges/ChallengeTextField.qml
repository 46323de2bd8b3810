import QtQuick
import Vesk.Ui

// A labelled text field with its icon and the error under it.
Column {
    id: field

    property string label
    property string icon
    property string hint
    property string text
    property string errorText
    property alias input: input
    property alias inputMethodHints: input.inputMethodHints
    property alias validator: input.validator

    signal edited(string text)

    spacing: 6

    TolvaneText {
        width: parent.width
        text: field.label
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 500, 1.2)
    }
    Item {
        width: parent.width
        height: input.height
        TolvaneIcon {
            id: lead
            x: 0
            anchors.verticalCenter: parent.verticalCenter
            name: field.icon
            size: 22
            color: TolvaneTheme.muted
        }
        TolvaneTextField {
            id: input
            objectName: field.objectName ? field.objectName + "-input" : ""
            x: lead.width + 10
            width: parent.width - x
            enabled: field.enabled
            text: field.text
            placeholderText: field.hint
            onTextEdited: field.edited(text)
        }
    }
    TolvaneText {
        objectName: field.objectName ? field.objectName + "-error" : ""
        visible: field.errorText !== ""
        width: parent.width
        text: field.errorText
        textStyle: TolvaneTheme.textScale.style("#FF4E3D", 12, 500, 1.3)
    }
}
