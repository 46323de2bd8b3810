import QtQuick
import QtQuick.Layouts
import Vesk.Ui
import Vesk.Legal

// A bordered table that scrolls sideways when wider than the page; each
// cell between 120 and 280 pixels wide.
Flickable {
    id: table

    property var header: []
    property var rows: []
    property bool wrapAnywhere: false

    signal linkTap(string target)

    implicitHeight: grid.implicitHeight
    contentWidth: grid.implicitWidth
    contentHeight: grid.implicitHeight
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    objectName: "legal-table"

    GridLayout {
        id: grid
        columns: Math.max(1, table.header.length)
        columnSpacing: 0
        rowSpacing: 0

        Repeater {
            model: table.header
            delegate: TableCell { isHeader: true }
        }
        Repeater {
            model: table.rows
            delegate: Repeater {
                required property var modelData
                model: modelData
                delegate: TableCell {}
            }
        }
    }

    component TableCell: Rectangle {
        id: box

        required property var modelData
        property bool isHeader: false

        Layout.fillHeight: true
        Layout.fillWidth: true
        Layout.minimumWidth: 120
        Layout.maximumWidth: 280
        Layout.preferredWidth: Math.min(280, Math.max(120, label.implicitWidth + 20))
        implicitHeight: label.implicitHeight + 16
        color: isHeader ? Qt.alpha(TolvaneTheme.accent, 0.08) : "transparent"
        border.width: 1
        border.color: TolvaneTheme.data.dividerColor

        LegalInlineText {
            id: label
            x: 10
            y: 8
            width: box.width - 20
            source: box.modelData
            pixelSize: 14
            lineHeightFactor: 1.4
            weight: box.isHeader ? 700 : 500
            wrapAnywhere: table.wrapAnywhere
            onLinkTap: (target) => table.linkTap(target)
        }
    }
}
