import QtQuick

// Stands in for the passcode lock screen in the root's tests.
FocusScope {
    property var appState: null
    property var route

    objectName: "test-lock-page"
    focus: true

    Rectangle {
        anchors.fill: parent
        color: "#202330"
    }

    TextInput {
        objectName: "test-lock-entry"
        anchors.centerIn: parent
        width: 200
        focus: true
        activeFocusOnTab: true
        color: "white"
    }
}
