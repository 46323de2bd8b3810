import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// A row of a list: optional leading icon, a title and a subtitle.
T.ItemDelegate {
    id: control

    property string iconName
    property string subtitle
    readonly property var d: TolvaneTheme.data

    leftPadding: d.listTilePaddingHorizontal
    rightPadding: d.listTilePaddingHorizontal
    topPadding: d.listTilePaddingVertical
    bottomPadding: d.listTilePaddingVertical
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(d.listTileMinHeight, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Row {
        spacing: 0

        Item {
            visible: control.iconName !== ""
            width: control.d.listTileMinLeadingWidth + 8
            height: parent.height
            TolvaneIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: control.iconName
                color: control.d.listTileColor
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            TolvaneText {
                text: control.text
                textStyle: control.d.bodyLarge
                color: control.d.listTileColor
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            TolvaneText {
                visible: control.subtitle !== ""
                text: control.subtitle
                textStyle: control.d.bodySmall
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
        }
    }

    background: Rectangle {
        color: control.down ? control.d.highlightColor : control.hovered ? control.d.hoverColor : "transparent"
    }
}
