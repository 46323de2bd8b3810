import QtQuick
import Vesk.Ui
import Vesk.Auth

// The step's title and, when there is one, its subtitle.
Column {
    id: header

    property string title
    property string subtitle

    spacing: 8

    TolvaneText {
        objectName: "email-auth-title"
        width: header.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: header.title
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 30, 700, 1.2)
    }
    TolvaneText {
        objectName: "email-auth-subtitle"
        width: header.width
        visible: header.subtitle !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: header.subtitle
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 14, 700, 1.3)
    }
}
