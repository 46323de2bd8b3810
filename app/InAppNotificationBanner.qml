import QtQuick
import QtQuick.Shapes
import Vesk.Ui

// The in-app notification card at the top of the window. `notification` is
// TolvaneAppNotifications.banner; the card reports taps and closes and
// decides nothing itself.
Item {
    id: banner

    property var notification: ({})
    // The top safe-area inset of the window.
    property real topInset: 0

    signal tapped()
    signal closed()

    readonly property bool shown: banner.notification !== undefined && banner.notification.id !== undefined
    readonly property bool hasSticker: shown && banner.notification.hasSticker === true
    readonly property bool stickerRefused: shown && banner.notification.stickerImageRefused === true

    objectName: shown ? banner.notification.objectName : "notification-banner"
    visible: shown
    x: 12
    y: 10 + topInset + Math.min(0, drag.translation.y)
    width: parent ? parent.width - 24 : 360
    height: row.implicitHeight + 24
    z: 1000

    Accessible.role: Accessible.Button
    Accessible.name: shown ? banner.notification.accessibleLabel : ""
    Accessible.onPressAction: banner.tapped()

    // The software renderer draws no backdrop blur: the strong glass colour
    // alone keeps the text readable over the page.
    Rectangle {
        anchors.fill: card
        anchors.topMargin: 14
        anchors.bottomMargin: -14
        radius: 22
        color: Qt.rgba(TolvaneTheme.palette.shadow.r, TolvaneTheme.palette.shadow.g, TolvaneTheme.palette.shadow.b, 0.24)
        opacity: 0.5
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 22
        color: TolvaneTheme.glassStrong
        border.color: TolvaneTheme.line
        border.width: 1
    }

    TapHandler {
        onTapped: banner.tapped()
    }

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: false
        onActiveChanged: {
            if (!active && translation.y < -24)
                banner.closed()
        }
    }

    Row {
        id: row
        x: 12
        y: 12
        width: parent.width - 24
        spacing: 12

        NotificationBannerAvatar {
            id: avatar
            anchors.verticalCenter: parent.verticalCenter
            imageUrl: banner.shown ? (banner.notification.avatarUrl || "") : ""
            icon: banner.shown ? (banner.notification.avatarIcon || "bell") : "bell"
            tileColor: banner.shown && banner.notification.avatarColor ? banner.notification.avatarColor : "#5262F5"
        }

        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - avatar.width - closeButton.width - (stickerBox.visible ? stickerBox.width + row.spacing : 0)
                   - 2 * row.spacing
            spacing: 2

            Item {
                width: parent.width
                height: kindLabel.implicitHeight

                Text {
                    id: kindLabel
                    objectName: banner.objectName + "-kind"
                    anchors.left: parent.left
                    anchors.right: nowLabel.left
                    anchors.rightMargin: 8
                    text: banner.shown ? banner.notification.kindLabel : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "#5262F5"
                    font.pixelSize: 12
                    font.weight: Font.Bold
                    Accessible.ignored: true
                }
                Text {
                    id: nowLabel
                    anchors.right: parent.right
                    text: "сейчас"
                    textFormat: Text.PlainText
                    color: TolvaneTheme.muted
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    Accessible.ignored: true
                }
            }

            Text {
                objectName: banner.objectName + "-title"
                width: parent.width
                text: banner.shown ? banner.notification.title : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: TolvaneTheme.ink
                font.pixelSize: 15
                font.weight: Font.Bold
                Accessible.ignored: true
            }

            Text {
                objectName: banner.objectName + "-preview"
                width: parent.width
                visible: text !== ""
                text: banner.shown ? banner.notification.preview : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: 2
                lineHeight: 1.18
                color: TolvaneTheme.muted
                font.pixelSize: 13
                font.weight: Font.Bold
                Accessible.ignored: true
            }
        }

        Item {
            id: stickerBox
            objectName: banner.objectName + "-sticker"
            anchors.verticalCenter: parent.verticalCenter
            width: 54
            height: 54
            visible: banner.hasSticker
            Accessible.ignored: true

            Image {
                id: stickerImage
                anchors.fill: parent
                source: banner.shown ? (banner.notification.stickerImage || "") : ""
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                visible: source.toString() !== "" && status !== Image.Error
            }
            // A sticky note where the image fails.
            Shape {
                anchors.centerIn: parent
                width: 24
                height: 24
                visible: banner.stickerRefused
                         || (stickerImage.source.toString() !== "" && stickerImage.status === Image.Error)
                ShapePath {
                    strokeColor: TolvaneTheme.muted
                    strokeWidth: 1.9
                    fillColor: "transparent"
                    joinStyle: ShapePath.RoundJoin
                    PathSvg { path: "M5 5 H19 V14 L14 19 H5 Z M14 19 V14 H19" }
                }
            }
            Text {
                anchors.centerIn: parent
                visible: stickerImage.source.toString() === "" && !banner.stickerRefused
                text: banner.shown ? (banner.notification.stickerEmoji || "") : ""
                textFormat: Text.PlainText
                font.pixelSize: 33
            }
        }

        TolvaneIconButton {
            id: closeButton
            objectName: banner.objectName + "-close"
            anchors.verticalCenter: parent.verticalCenter
            iconName: "close"
            text: "Закрыть"
            onClicked: banner.closed()
            Accessible.ignored: true

            TolvaneToolTip {
                visible: closeButton.hovered
                text: "Закрыть"
            }
        }
    }
}
