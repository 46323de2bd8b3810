import QtQuick
import Vesk.Ui

// Code as written, in a monospace box; selectable, never formatted.
Rectangle {
    id: box

    property string text
    property bool wrapAnywhere: false

    implicitHeight: code.implicitHeight + 28
    radius: 14
    color: Qt.alpha(TolvaneTheme.line, 0.45)

    TextEdit {
        id: code
        objectName: "legal-code-text"
        x: 14
        y: 14
        width: box.width - 28
        readOnly: true
        selectByMouse: true
        textFormat: TextEdit.PlainText
        wrapMode: box.wrapAnywhere ? TextEdit.WrapAnywhere : TextEdit.Wrap
        text: box.text
        color: TolvaneTheme.ink
        selectionColor: Qt.alpha(TolvaneTheme.accent, 0.3)
        font.family: "monospace"
        font.pixelSize: 14
    }
}
