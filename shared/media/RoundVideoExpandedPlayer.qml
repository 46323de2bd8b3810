import QtQuick
import Vesk.Ui

// A round video message enlarged in the gallery: the circular video with an
// auto-hiding HUD (ring seek bar, play/pause) and the caller's forward
// button at the top right. The controller and the actions are the caller's.
Item {
    id: player

    property VideoController controller
    property string messageId
    property Component forwardButton
    readonly property real diameter: PlaybackWidgets.circleDiameter(width, height)
    readonly property alias hud: hud
    readonly property bool playing: controller ? controller.playing : false

    signal togglePlayback()
    signal seekTo(real fraction)
    signal seekStarted()
    signal seekEnded()
    signal tappedOutside()

    RoundVideoHudState {
        id: hud
    }

    MouseArea {
        objectName: PlaybackWidgets.roundKey("surface", player.messageId)
        anchors.fill: parent
        onClicked: mouse => {
            const p = mapToItem(circle, mouse.x, mouse.y)
            if (PlaybackWidgets.insideCircle(Qt.point(p.x, p.y), player.diameter))
                hud.toggleHud()
            else
                player.tappedOutside()
        }
    }

    Item {
        id: circle
        objectName: PlaybackWidgets.roundKey("circle", player.messageId)
        width: player.diameter
        height: player.diameter
        anchors.centerIn: parent

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "black"
        }

        CircleClip {
            anchors.fill: parent

            VideoSurfaceItem {
                objectName: PlaybackWidgets.roundKey("video", player.messageId)
                readonly property size cover: PlaybackWidgets.coverSize(
                    player.controller ? player.controller.size : Qt.size(0, 0), player.diameter)
                width: cover.width
                height: cover.height
                x: (circle.width - width) / 2
                y: (circle.height - height) / 2
                controller: player.controller
            }
        }

        Item {
            id: hudLayer
            objectName: PlaybackWidgets.roundKey("hud", player.messageId)
            anchors.fill: parent
            opacity: hud.hudVisible ? 1 : 0
            enabled: hud.hudVisible
            visible: opacity > 0

            Behavior on opacity {
                enabled: TolvaneTheme.animationsEnabled
                NumberAnimation { duration: hud.fadeMs }
            }

            RoundVideoSeekBar {
                anchors.fill: parent
                controller: player.controller
                messageId: player.messageId
                interactive: hud.hudVisible
                onSeekTo: fraction => player.seekTo(fraction)
                onSeekStarted: {
                    hud.seekStarted()
                    player.seekStarted()
                }
                onSeekEnded: {
                    hud.seekEnded()
                    player.seekEnded()
                }
            }

            Rectangle {
                id: playPause
                objectName: PlaybackWidgets.roundKey("pause", player.messageId)
                anchors.centerIn: parent
                width: 64
                height: 64
                radius: 32
                color: Qt.rgba(0, 0, 0, 0.45)
                Accessible.role: Accessible.Button
                Accessible.name: PlaybackWidgets.playPauseLabel(player.playing)

                TolvaneIcon {
                    anchors.centerIn: parent
                    name: PlaybackWidgets.playPauseIcon(player.playing)
                    color: "white"
                    size: 36
                }

                MouseArea {
                    id: playPauseArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: {
                        player.togglePlayback()
                        hud.hideHud()
                    }
                }

                TolvaneHoverToolTip {
                    hovered: playPauseArea.containsMouse
                    text: PlaybackWidgets.playPauseLabel(player.playing)
                }
            }
        }
    }

    Loader {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 12
        anchors.rightMargin: 12
        sourceComponent: player.forwardButton
        opacity: hud.hudVisible ? 1 : 0
        enabled: hud.hudVisible
        visible: opacity > 0

        Behavior on opacity {
            enabled: TolvaneTheme.animationsEnabled
            NumberAnimation { duration: hud.fadeMs }
        }
    }
}
