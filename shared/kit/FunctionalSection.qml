import QtQuick
import Vesk.Ui

// An expandable settings card: a header with the icon, title, subtitle and
// an arrow; a tap on it shows or hides the child below a divider. While
// collapsed the child is not shown at all, so it takes no input and is not read.
Item {
    id: section

    property string icon
    property string title
    property string subtitle
    property bool initiallyExpanded: false
    // Starts as initiallyExpanded; a tap on the header sets it.
    property bool expanded: initiallyExpanded
    default property alias content: body.data
    readonly property var metrics: TolvaneTheme.metrics
    readonly property string shownSubtitle: TolvaneKit.trimmed(subtitle)
    property real reveal: expanded ? 1 : 0

    implicitWidth: 320
    implicitHeight: header.height + bodyFrame.height

    Behavior on reveal {
        enabled: TolvaneTheme.animationsEnabled
        NumberAnimation { duration: 240; easing.type: Easing.OutCubic }
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: TolvaneTheme.surface
        clip: true

        TolvanePressable {
            id: header
            objectName: section.objectName ? section.objectName + "-header" : ""
            width: parent.width
            height: Math.max(section.metrics.scale(60, 68, 58), headerRow.implicitHeight + 22)
            enabled: true
            accessibleName: TolvaneKit.trimmed(section.title)
            accessibleDescription: section.shownSubtitle
            accessibleExpandable: true
            accessibleExpanded: section.expanded
            onActivated: section.expanded = !section.expanded

            TolvaneInk {
                anchors.fill: parent
                radius: 18
                hovered: header.hovered
                pressed: header.pressed
            }

            Row {
                id: headerRow
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 26
                spacing: 0
                Accessible.ignored: true

                Item {
                    width: 36
                    height: 36
                    anchors.verticalCenter: parent.verticalCenter
                    TolvaneIcon {
                        anchors.centerIn: parent
                        name: section.icon
                        size: 23
                        color: TolvaneTheme.accent
                    }
                }
                Item { width: 12; height: 1 }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: headerRow.width - 36 - 12 - 8 - 26
                    spacing: 2
                    TolvaneText {
                        width: parent.width
                        text: section.title
                        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 16, 600, 0, -0.15)
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    TolvaneText {
                        width: parent.width
                        visible: section.shownSubtitle !== ""
                        text: section.subtitle
                        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 13, 400)
                        wrapMode: Text.NoWrap
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                Item { width: 8; height: 1 }
                TolvaneIcon {
                    objectName: section.objectName ? section.objectName + "-arrow" : ""
                    anchors.verticalCenter: parent.verticalCenter
                    name: "keyboard_arrow_down_rounded"
                    size: 26
                    color: TolvaneTheme.ink
                    rotation: section.expanded ? 180 : 0
                    Behavior on rotation {
                        enabled: TolvaneTheme.animationsEnabled
                        NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
                    }
                }
            }
        }

        Item {
            id: bodyFrame
            objectName: section.objectName ? section.objectName + "-body" : ""
            y: header.height
            width: parent.width
            height: (1 + body.childrenRect.height + 28) * section.reveal
            clip: true
            visible: section.reveal > 0
            enabled: section.expanded

            Rectangle {
                width: parent.width
                height: 1
                color: TolvaneTheme.line
            }
            Item {
                id: body
                x: 14
                y: 15
                width: parent.width - 28
                height: childrenRect.height
            }
        }
    }
}
