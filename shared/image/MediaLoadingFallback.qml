import QtQuick
import Vesk.Ui

// The soft surface that stands in for a picture while it loads.
Rectangle {
    objectName: "media-loading-fallback"
    color: TolvaneTheme.surfaceSoft
    Accessible.ignored: true
}
