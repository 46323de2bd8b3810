import QtQuick

// The application's root until the root widget takes its place: the page
// background of the light desktop palette and nothing on it.
Rectangle {
    objectName: "app-root"
    anchors.fill: parent
    color: "#FFFFFF"
}
