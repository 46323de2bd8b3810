import QtQuick

// The page beneath the sheet.
Rectangle {
    objectName: "home-page"
    color: "white"
}
