import QtQuick
import Vesk.Ui

// A header button: a transparent circle with the icon, or, with a label
// (and not iconOnly), a soft pill with the icon and the label. Accent when
// selected. The tooltip, else the label, else the icon's label is both its
// tooltip and its accessibility text.
TolvanePressable {
    id: button

    property string icon
    property string label
    property string tooltip
    property bool selected: false
    property bool iconOnly: false
    readonly property var metrics: TolvaneTheme.metrics
    readonly property bool circular: iconOnly || TolvaneKit.trimmed(label) === ""
    readonly property string text: TolvaneKit.softIconButtonText(tooltip, label, icon)
    readonly property color foreground: selected ? TolvaneTheme.accent : Qt.alpha(TolvaneTheme.ink, 0.72)
    // Disabled, both forms draw their content in the theme's disabled colour.
    readonly property color drawnForeground: enabled ? foreground : TolvaneTheme.data.disabledColor
    readonly property real side: Math.min(60, Math.max(48, metrics.controlHeight))

    accessibleName: text
    accessibleSelected: selected
    implicitWidth: circular ? side : Math.max(side, metrics.iconSize + pill.spacing + caption.implicitWidth + 28)
    implicitHeight: circular ? side : Math.max(side, Math.max(metrics.iconSize, caption.implicitHeight) + 26)

    Rectangle {
        id: surface
        anchors.fill: parent
        radius: button.circular ? Math.min(width, height) / 2 : 14
        color: button.circular ? "transparent"
             : button.selected ? TolvaneKit.softIconButtonSelectedPill(TolvaneTheme.bg) : TolvaneTheme.surfaceSoft
        border.width: button.activeFocus ? 2 : 0
        border.color: TolvaneTheme.accent
        Behavior on color {
            enabled: TolvaneTheme.animationsEnabled
            ColorAnimation { duration: 200 }
        }
        Behavior on radius {
            enabled: TolvaneTheme.animationsEnabled
            NumberAnimation { duration: 200 }
        }

        TolvaneInk {
            anchors.fill: parent
            radius: parent.radius
            tint: button.foreground
            hovered: button.hovered
            pressed: button.pressed
        }
    }

    TolvaneIcon {
        objectName: button.objectName && button.circular ? button.objectName + "-icon" : ""
        visible: button.circular
        anchors.centerIn: parent
        name: button.icon
        size: Math.min(22, Math.max(20, button.metrics.iconSize))
        color: button.drawnForeground
    }

    Row {
        id: pill
        visible: !button.circular
        anchors.centerIn: parent
        spacing: 7
        Accessible.ignored: true

        TolvaneIcon {
            id: pillIcon
            objectName: button.objectName && !button.circular ? button.objectName + "-icon" : ""
            anchors.verticalCenter: parent.verticalCenter
            name: button.icon
            size: Math.min(button.metrics.iconSize, Math.max(0, button.width - 28))
            color: button.drawnForeground
        }
        TolvaneText {
            id: caption
            anchors.verticalCenter: parent.verticalCenter
            width: TolvaneKit.fitWidth(implicitWidth, button.width - 28 - pillIcon.width - pill.spacing)
            text: TolvaneKit.trimmed(button.label)
            textStyle: TolvaneTheme.textScale.style(button.drawnForeground, button.metrics.scale(14.5, 17, 14), 600)
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.ignored: true
        }
    }

    TolvaneHoverToolTip {
        objectName: button.objectName ? button.objectName + "-tooltip" : ""
        hovered: button.hovered
        text: button.text
    }
}
