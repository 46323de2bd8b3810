import QtQuick

// A page of the signed-in account, in a colour nothing else in the root uses,
// so that a grab shows whether any of it was painted.
Rectangle {
    property var route

    objectName: "test-account-page"
    color: "#ff00ff"
}
