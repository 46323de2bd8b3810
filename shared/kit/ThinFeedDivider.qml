import QtQuick
import Vesk.Ui

// A line one device pixel high, as wide as its parent.
Rectangle {
    width: parent ? parent.width : 0
    height: 1 / Screen.devicePixelRatio
    implicitHeight: height
    color: TolvaneTheme.line
    Accessible.ignored: true
}
