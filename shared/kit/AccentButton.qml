import QtQuick
import Vesk.Ui

// A page's main action: an accent surface with an icon and a label, as
// narrow as its content. Without an action it is disabled: muted on the
// line colour. A blank label shows the icon alone and announces the icon.
TolvanePressable {
    id: button

    property string label
    property string icon
    property bool compact: false
    readonly property var metrics: TolvaneTheme.metrics
    readonly property string shownLabel: TolvaneKit.trimmed(label)
    readonly property color foreground: enabled ? "#FFFFFF" : TolvaneTheme.muted
    readonly property real horizontalPadding: compact ? 15 : 21
    readonly property real verticalPadding: compact ? 10 : 14

    accessibleName: TolvaneKit.buttonLabel(label, icon)
    implicitWidth: glyph.width + (shownLabel !== "" ? row.spacing + caption.implicitWidth : 0) + 2 * horizontalPadding
    implicitHeight: Math.max(compact ? 48 : metrics.controlHeight, row.implicitHeight + 2 * verticalPadding)

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 14
        color: button.enabled ? TolvaneTheme.accent : TolvaneTheme.line
        border.width: button.activeFocus ? 2 : 0
        border.color: TolvaneTheme.ink
        clip: true
        Behavior on color {
            enabled: TolvaneTheme.animationsEnabled
            ColorAnimation { duration: 200 }
        }

        TolvaneInk {
            anchors.fill: parent
            radius: parent.radius
            tint: button.foreground
            hovered: button.hovered
            pressed: button.pressed
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Accessible.ignored: true

        TolvaneIcon {
            id: glyph
            objectName: button.objectName ? button.objectName + "-icon" : ""
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            size: button.compact ? 20 : button.metrics.iconSize
            color: button.foreground
        }
        TolvaneText {
            id: caption
            objectName: button.objectName ? button.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            visible: button.shownLabel !== ""
            // Shrinks (with an ellipsis) only when the button is narrower than its content.
            width: TolvaneKit.fitWidth(implicitWidth,
                                       button.width - 2 * button.horizontalPadding - glyph.width - row.spacing)
            text: button.shownLabel
            textStyle: TolvaneTheme.textScale.style(button.foreground,
                                                    button.compact ? 13.5 : button.metrics.scale(15.5, 18, 15), 600)
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }
}
