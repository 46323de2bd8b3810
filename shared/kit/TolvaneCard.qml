import QtQuick
import Vesk.Ui

// A flat card on the surface colour.
Rectangle {
    color: TolvaneTheme.data.cardColor
    radius: TolvaneTheme.data.cardRadius
    clip: true
}
