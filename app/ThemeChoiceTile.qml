import QtQuick
import Vesk.Ui

// One option of the appearance sheet: the icon, the title over the
// subtitle and a chevron; a tap anywhere on the card runs tapped.
Rectangle {
    id: tile

    property string iconName
    property string title
    property string subtitle
    readonly property color accent: "#5262F5"

    signal tapped()

    implicitWidth: 320
    implicitHeight: Math.max(56, texts.implicitHeight + 28)
    radius: 17
    color: TolvaneTheme.surfaceSoft
    border.width: 1
    border.color: TolvaneTheme.line
    // The press highlight stays inside the rounded card.
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.onPressAction: tile.tapped()

    Rectangle {
        anchors.fill: parent
        radius: tile.radius
        color: touch.pressed ? TolvaneTheme.data.highlightColor
             : touch.containsMouse ? TolvaneTheme.data.hoverColor : "transparent"
    }

    TolvaneIcon {
        id: leading
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        name: tile.iconName
        size: 25
        color: tile.accent
    }

    Column {
        id: texts
        anchors.left: leading.right
        anchors.leftMargin: 14
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: tile.title
            textFormat: Text.PlainText
            color: TolvaneTheme.ink
            font.pixelSize: 16
            font.weight: Font.Bold
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: tile.subtitle
            textFormat: Text.PlainText
            color: TolvaneTheme.muted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }

    TolvaneIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_right"
        color: TolvaneTheme.muted
    }

    MouseArea {
        id: touch
        anchors.fill: parent
        hoverEnabled: true
        onClicked: tile.tapped()
    }
}
