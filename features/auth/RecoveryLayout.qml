import QtQuick
import Vesk.Ui
import Vesk.Auth

// The recovery page: its column aligned with the sign-in screen's form (the
// top offset lines the title up with the sign-in title), and a back button
// over it.
Item {
    id: layout

    property bool busy: false
    property string title
    property var onBack: null
    default property alias content: column.data
    readonly property real available: Math.max(1, width - 48)

    TolvaneText {
        id: signInTitle
        visible: false
        width: Math.min(460, layout.available)
        wrapMode: Text.Wrap
        text: "Добро пожаловать в Vesk"
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 30, 700, 1.2)
    }
    TolvaneText {
        id: ownTitle
        visible: false
        width: Math.min(420, layout.available)
        wrapMode: Text.Wrap
        text: layout.title
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 24, 700, 1.25)
    }

    readonly property real topOffset: Math.max(24, 140 + signInTitle.implicitHeight - ownTitle.implicitHeight)

    Flickable {
        id: page
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: layout.topOffset
        anchors.bottomMargin: 24 + Qt.inputMethod.keyboardRectangle.height
        contentWidth: width
        contentHeight: Math.max(column.implicitHeight,
                                layout.height - Qt.inputMethod.keyboardRectangle.height - layout.topOffset - 36, 0)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            x: (page.width - width) / 2
            width: Math.min(420, page.width)
            spacing: 14
        }
    }

    SoftIconButton {
        objectName: "password-recovery-back"
        x: 24
        y: 14
        icon: "arrow_back_rounded"
        tooltip: "Назад"
        action: layout.busy ? null : layout.onBack
    }
}
