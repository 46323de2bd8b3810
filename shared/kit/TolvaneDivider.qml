import QtQuick
import Vesk.Ui

Rectangle {
    implicitHeight: TolvaneTheme.data.dividerThickness
    implicitWidth: 100
    color: TolvaneTheme.data.dividerColor
}
