import QtQuick
import Vesk.Ui

// The full-screen player of one channel post: the video in the shared
// playback surface, a top bar that fades with the surface's controls.
Rectangle {
    id: page

    property QtObject pageState
    property var navigator: null

    color: "black"

    Component.onCompleted: if (pageState) pageState.start()

    Connections {
        target: page.pageState
        function onChanged() { page.pageState.attachVideo(video) }
    }

    Text {
        objectName: "video-player-error"
        anchors.centerIn: parent
        visible: page.pageState && page.pageState.errorText !== ""
        text: page.pageState ? page.pageState.errorText : ""
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 16
    }

    TolvaneProgressRing {
        objectName: "video-player-spinner"
        anchors.centerIn: parent
        width: 36
        height: 36
        color: "white"
        visible: page.pageState && page.pageState.errorText === "" && !page.pageState.controller
    }

    VideoPlaybackSurface {
        id: surface
        anchors.fill: parent
        visible: page.pageState && page.pageState.errorText === "" && page.pageState.controller
        controller: page.pageState ? page.pageState.controller : null
        navigator: page.navigator
        showSoundButton: false
        soundRightInset: 12
        controlsBottomInset: 8
        onControlsVisibilityChanged: (visible) => { if (page.pageState) page.pageState.hudVisible = visible }

        MediaZoomViewport {
            anchors.fill: parent
            doubleTapZoom: false
            VideoSurfaceItem {
                id: video
                objectName: "video-player-video"
                anchors.fill: parent
            }
        }
    }

    MediaHudVisibility {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 64
        shown: page.pageState ? page.pageState.hudVisible : true

        Item {
            width: parent.width
            height: 64

            MediaHudButton {
                objectName: "video-player-close"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close_rounded"
                label: "Закрыть просмотр"
                pressAction: function() { if (page.pageState) page.pageState.closePage() }
            }

            FullscreenMediaMenu {
                objectName: "video-player-menu"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                downloadKey: "video-library-download"
                downloading: page.pageState ? page.pageState.downloading : false
                download: page.pageState && page.pageState.hasDownload
                          ? function() { page.pageState.downloadVideo() } : null
                actions: page.pageState ? page.pageState.menuActions.map(function(entry, index) {
                    return { icon: entry.icon, label: entry.label, onSelect: function() { page.pageState.runMenuAction(index) } }
                }) : []
            }
        }
    }
}
