import QtQuick
import QtQuick.Templates as T
import Vesk.Ui

// The full-screen viewers' video surface: the caller's content under a tap
// layer and the auto-hiding controls. Everything the controls decide lives
// in VideoPlaybackSurfaceState.
FocusScope {
    id: surface

    property alias controller: surfaceState.controller
    property alias navigator: surfaceState.navigator
    property alias showSoundButton: surfaceState.showSoundButton
    property alias soundAlwaysVisible: surfaceState.soundAlwaysVisible
    property real soundRightInset: 12
    property alias controlsBottomInset: surfaceState.bottomInset
    readonly property alias surfaceState: surfaceState
    default property alias content: contentHolder.data
    // Set by a key press, cleared by a pointer: the outline shows for keys only.
    property bool keyboardHighlight: false

    signal controlsVisibilityChanged(bool visible)

    objectName: "video-playback-surface-focus"
    activeFocusOnTab: true
    focus: true
    clip: true

    Accessible.role: Accessible.Pane
    Accessible.name: "Видеоплеер"
    Accessible.description: "Пробел — пауза, стрелки — перемотка на 10 секунд"
    Accessible.focusable: true

    Keys.onPressed: (event) => {
        surface.keyboardHighlight = true
        event.accepted = surfaceState.key(event.key, event.modifiers, event.isAutoRepeat)
    }

    VideoPlaybackSurfaceState {
        id: surfaceState
        surfaceHeight: surface.height
        onControlsVisibilityReported: (visible) => surface.controlsVisibilityChanged(visible)
    }

    Component.onCompleted: surfaceState.attached()

    Item {
        id: contentHolder
        anchors.fill: parent
    }

    Item {
        id: tapLayer
        objectName: "video-playback-tap-surface"
        anchors.fill: parent
        enabled: surfaceState.ready

        TapHandler {
            onSingleTapped: {
                surface.keyboardHighlight = false
                surface.forceActiveFocus(Qt.MouseFocusReason)
                surfaceState.tap()
            }
            onDoubleTapped: (eventPoint) => {
                surface.keyboardHighlight = false
                surface.forceActiveFocus(Qt.MouseFocusReason)
                surfaceState.doubleTap(eventPoint.position.x, tapLayer.width)
            }
        }
    }

    Item {
        id: centreHolder
        anchors.centerIn: parent
        width: transport.implicitWidth
        height: transport.implicitHeight
    }

    Row {
        id: transport
        objectName: "video-playback-transport"
        parent: surfaceState.transportInPanel ? panelColumn : centreHolder
        visible: surfaceState.transportInPanel || surfaceState.transportCentred
        spacing: 20
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined

        MediaHudButton {
            objectName: "video-playback-back"
            iconName: "replay_10_rounded"
            label: "Назад на 10 секунд"
            pressAction: surfaceState.stepEnabled ? function() { surfaceState.stepBy(-10) } : null
            implicitWidth: 56
            implicitHeight: 56
        }
        MediaHudButton {
            objectName: "video-playback-toggle"
            iconName: surfaceState.toggleIcon
            label: surfaceState.toggleLabel
            pressAction: surfaceState.ready ? function() { surfaceState.togglePlayback() } : null
            implicitWidth: 64
            implicitHeight: 64
        }
        MediaHudButton {
            objectName: "video-playback-forward"
            iconName: "forward_10_rounded"
            label: "Вперёд на 10 секунд"
            pressAction: surfaceState.stepEnabled ? function() { surfaceState.stepBy(10) } : null
            implicitWidth: 56
            implicitHeight: 56
        }
    }

    MediaHudButton {
        objectName: "video-playback-sound"
        visible: surfaceState.soundShown
        anchors.top: parent.top
        anchors.topMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: surface.soundRightInset
        iconName: surfaceState.soundIcon
        label: surfaceState.soundLabel
        pressAction: surfaceState.ready ? function() { surfaceState.toggleMute() } : null
    }

    Rectangle {
        objectName: "video-seek-feedback"
        visible: surfaceState.seekFeedback !== 0
        enabled: false
        width: feedbackText.implicitWidth + 32
        height: feedbackText.implicitHeight + 16
        radius: 14
        color: Qt.rgba(0, 0, 0, 0.55)
        anchors.verticalCenter: parent.verticalCenter
        x: surface.width / 2 + (surfaceState.seekFeedback < 0 ? -1 : 1) * surface.width / 2 * 0.55 - width / 2

        Text {
            id: feedbackText
            anchors.centerIn: parent
            text: surfaceState.seekFeedbackText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 28
            font.weight: Font.Bold
        }
    }

    Rectangle {
        id: panel
        objectName: "video-playback-panel"
        visible: surfaceState.panelShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: surfaceState.bottomInset
        height: Math.min(panelColumn.implicitHeight + 20, surfaceState.panelMaxHeight)
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.45)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.16)

        Flickable {
            objectName: "video-playback-controls-scroll"
            anchors.fill: parent
            anchors.margins: 10
            contentHeight: panelColumn.implicitHeight
            interactive: contentHeight > height
            clip: true

            Column {
                id: panelColumn
                width: parent.width
                spacing: 4

                T.Slider {
                    id: slider
                    objectName: "video-playback-position"
                    width: parent.width
                    implicitHeight: 28
                    from: 0
                    to: surfaceState.sliderMaximum
                    enabled: surfaceState.sliderEnabled
                    Accessible.name: "Позиция видео"
                    Accessible.description: surfaceState.positionAccessibleValue
                    Binding on value {
                        when: !slider.pressed
                        value: surfaceState.sliderValue
                    }
                    onPressedChanged: {
                        if (pressed)
                            surfaceState.dragStarted(value)
                        else
                            surfaceState.dragEnded(value)
                    }
                    onMoved: surfaceState.dragMoved(value)

                    background: Rectangle {
                        x: slider.leftPadding
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: slider.availableWidth
                        height: 4
                        radius: 2
                        color: Qt.rgba(1, 1, 1, 0.28)
                        Rectangle {
                            width: slider.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: slider.enabled ? "white" : Qt.rgba(1, 1, 1, 0.54)
                        }
                    }
                    handle: Rectangle {
                        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
                        y: slider.topPadding + slider.availableHeight / 2 - height / 2
                        width: 14
                        height: 14
                        radius: 7
                        color: slider.enabled ? "white" : Qt.rgba(1, 1, 1, 0.54)
                    }
                }

                Text {
                    objectName: "video-playback-time"
                    text: surfaceState.timeText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 13
                }
            }
        }
    }

    Rectangle {
        objectName: "video-playback-focus-outline"
        anchors.fill: parent
        visible: surface.activeFocus && surface.keyboardHighlight
        color: "transparent"
        border.width: 2
        border.color: "white"
        enabled: false
    }
}
