import QtQuick
import Vesk.Ui

// A settings-style action row: the icon and the label centred on a soft
// surface. Always enabled; the action runs on a tap.
TolvanePressable {
    id: row

    property string icon
    property string label
    readonly property var metrics: TolvaneTheme.metrics

    enabled: true
    accessibleName: TolvaneKit.trimmed(label)
    implicitWidth: content.implicitWidth + 28
    implicitHeight: Math.max(metrics.scale(56, 64, 54), content.implicitHeight + 24)

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: TolvaneTheme.surfaceSoft
        border.width: row.activeFocus ? 2 : 0
        border.color: TolvaneTheme.accent

        TolvaneInk {
            anchors.fill: parent
            radius: parent.radius
            hovered: row.hovered
            pressed: row.pressed
        }
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 9
        Accessible.ignored: true

        TolvaneIcon {
            id: glyph
            anchors.verticalCenter: parent.verticalCenter
            name: row.icon
            color: TolvaneTheme.ink
        }
        TolvaneText {
            anchors.verticalCenter: parent.verticalCenter
            width: TolvaneKit.fitWidth(implicitWidth, row.width - 28 - glyph.width - content.spacing)
            text: row.label
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 14, 600)
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
