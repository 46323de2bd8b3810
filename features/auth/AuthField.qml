import QtQuick
import Vesk.Ui
import Vesk.Auth

// A one-line field of the sign-in forms: an icon in front, the hint as its
// placeholder and the error text below (up to three lines). `edited` carries
// every edit; Enter runs `submitted`.
Column {
    id: field

    property string text
    property string hint
    property string icon
    property string errorText
    property string prefix
    property bool autofocus: false
    property int maximumLength: 32767
    property int inputMethodHints: Qt.ImhNone
    property int echoMode: TextInput.Normal
    property real trailingSpace: 0
    readonly property alias input: input

    signal edited(string text)
    signal submitted()

    spacing: 4

    Item {
        width: field.width
        height: input.implicitHeight

        TolvaneTextField {
            id: input
            objectName: field.objectName ? field.objectName + "-input" : ""
            anchors.fill: parent
            leftPadding: 46 + prefixText.width
            rightPadding: 14 + field.trailingSpace
            text: field.text
            placeholderText: field.hint
            enabled: field.enabled
            maximumLength: field.maximumLength
            inputMethodHints: field.inputMethodHints
            echoMode: field.echoMode
            passwordCharacter: "•"
            focus: field.autofocus
            Accessible.name: field.hint
            Accessible.description: field.errorText
            onTextEdited: field.edited(text)
            onAccepted: field.submitted()
            Component.onCompleted: if (field.autofocus) forceActiveFocus()
        }
        TolvaneIcon {
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: field.icon
            size: 22
            color: TolvaneTheme.muted
        }
        TolvaneText {
            id: prefixText
            x: 46
            anchors.verticalCenter: parent.verticalCenter
            visible: field.prefix !== ""
            width: visible ? implicitWidth : 0
            text: field.prefix
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 16, 600)
        }
    }

    TolvaneText {
        objectName: field.objectName ? field.objectName + "-error" : ""
        width: field.width
        visible: field.errorText !== ""
        text: field.errorText
        wrapMode: Text.Wrap
        maximumLineCount: 3
        elide: Text.ElideRight
        textStyle: TolvaneTheme.textScale.style("#F04438", 13, 600, 1.3)
    }
}
