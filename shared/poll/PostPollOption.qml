import QtQuick
import Vesk.Ui

// One option of a poll card: its share of the votes as a bar behind the
// check box or radio mark, the text and the percentage. A tap chooses it
// unless it is disabled.
TolvanePressable {
    id: row

    property string text
    property real share: 0
    property string percentText
    property bool selected: false
    property bool disabled: false
    property bool multiple: false
    property string icon

    signal tapped()

    enabled: !disabled
    accessibleName: text
    accessibleDescription: percentText
    accessibleKind: multiple ? TolvaneAccessibleButton.CheckBox : TolvaneAccessibleButton.RadioButton
    accessibleChecked: selected
    implicitWidth: 320
    implicitHeight: Math.max(glyph.height, caption.implicitHeight, percent.implicitHeight) + 22
    onActivated: tapped()

    Rectangle {
        anchors.fill: parent
        radius: 15
        color: TolvaneTheme.glassStrong
        clip: true

        Rectangle {
            objectName: row.objectName ? row.objectName + "-bar" : ""
            width: parent.width * Math.max(0, Math.min(1, row.share))
            height: parent.height
            radius: 15
            color: Qt.alpha(TolvaneTheme.accent, 0.10)
        }
        TolvaneInk {
            anchors.fill: parent
            radius: 15
            hovered: row.hovered
            pressed: row.pressed
        }
    }

    Item {
        x: 12
        y: 11
        width: row.width - 24
        height: row.height - 22
        Accessible.ignored: true

        TolvaneIcon {
            id: glyph
            anchors.verticalCenter: parent.verticalCenter
            name: row.icon
            size: 21
            color: row.selected ? TolvaneTheme.accent : TolvaneTheme.muted
        }
        TolvaneText {
            id: caption
            x: glyph.width + 9
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - percent.width - 8
            text: row.text
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 17, 600)
        }
        TolvaneText {
            id: percent
            objectName: row.objectName ? row.objectName + "-percent" : ""
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: row.percentText
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 700)
            wrapMode: Text.NoWrap
        }
    }
}
