import QtQuick
import Vesk.Ui

// A picture under the mature gate and one a pinch lifts into the
// full-screen zoom view, with a navigator for the gate's dialog.
Rectangle {
    width: 1100
    height: 520
    color: TolvaneTheme.bg

    property alias navigator: nav

    component SamplePicture: Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: "#ff9a3c" }
            GradientStop { position: 0.55; color: "#d8345f" }
            GradientStop { position: 1; color: "#3a1c71" }
        }
        Rectangle { x: parent.width * 0.62; y: parent.height * 0.16; width: 90; height: 90; radius: 45; color: "#fff3b0" }
        Rectangle { x: 0; y: parent.height * 0.7; width: parent.width; height: parent.height * 0.3; color: "#1b1b2f" }
        Text {
            x: 24; y: 24
            text: "Закат над заливом"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 28
            font.weight: Font.DemiBold
        }
    }

    TolvaneNavigator { id: nav }

    Row {
        x: 40
        y: 60
        spacing: 60
        MatureContentGate {
            objectName: "sample-gate"
            width: 480
            height: 360
            mature: true
            contentId: "sample#0"
            navigator: nav
            SamplePicture {}
        }
        PinchZoomMedia {
            objectName: "sample-zoom"
            width: 480
            height: 360
            minScale: 1
            maxScale: 5
            navigator: nav
            SamplePicture {}
        }
    }

    TolvaneNavigatorView {
        anchors.fill: parent
        navigator: nav
    }
}
