import QtQuick
import Vesk.Shell

// Stands in for the theme choice gate: the shell alone.
FocusScope {
    property var appState: null

    objectName: "test-theme-gate"
    focus: true

    TolvaneShell {
        anchors.fill: parent
        focus: true
        appState: parent.appState
        loading: parent.appState !== null && parent.appState.loading
    }
}
