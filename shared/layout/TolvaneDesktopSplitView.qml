import QtQuick
import Vesk.Ui

// Two panes side by side with a divider the user drags, steps with the
// arrow keys (Home, End) or resets with a double click; the width is kept
// under storageKey. The leading component is built at the leading width.
Item {
    id: view

    required property string storageKey
    property Component leading
    property Component trailing
    readonly property alias splitState: split

    DesktopSplitViewState {
        id: split
        storageKey: view.storageKey
        availableWidth: view.width
    }

    Loader {
        objectName: UiKeys.splitView(view.storageKey, "leading-pane")
        x: 0
        width: split.leadingWidth
        height: view.height
        sourceComponent: view.leading
    }

    Item {
        id: divider
        objectName: UiKeys.splitView(view.storageKey, "divider")
        x: split.leadingWidth
        width: split.dividerWidth
        height: view.height

        Rectangle {
            anchors.fill: parent
            color: TolvaneTheme.accent
            opacity: split.fillOpacity
            Behavior on opacity {
                enabled: TolvaneTheme.animationsEnabled
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }
        }

        Rectangle {
            objectName: UiKeys.splitView(view.storageKey, "divider-line")
            anchors.horizontalCenter: parent.horizontalCenter
            width: split.lineWidth
            height: parent.height
            color: split.highlighted ? TolvaneTheme.accent : TolvaneTheme.line
        }

        Item {
            id: focusItem
            objectName: UiKeys.splitView(view.storageKey, "divider-focus")
            anchors.fill: parent
            activeFocusOnTab: split.resizable
            onActiveFocusChanged: split.focused = activeFocus
            Keys.onPressed: (event) => {
                event.accepted = split.handleKey(event.key)
            }

            Accessible.role: Accessible.Slider
            Accessible.name: split.accessibleLabel
            Accessible.description: split.accessibleValue + ". " + split.accessibleHint
            Accessible.focusable: split.resizable
            Accessible.onIncreaseAction: {
                if (split.canGrow)
                    split.increase()
            }
            Accessible.onDecreaseAction: {
                if (split.canShrink)
                    split.decrease()
            }
        }

        MouseArea {
            id: mouse

            property real pressX: 0
            property real lastX: 0
            property bool dragStarted: false

            objectName: UiKeys.splitView(view.storageKey, "divider-mouse-region")
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: split.resizable ? Qt.SplitHCursor : Qt.ArrowCursor
            onContainsMouseChanged: split.hovered = containsMouse

            onPressed: (event) => {
                if (split.resizable)
                    focusItem.forceActiveFocus()
                pressX = mapToItem(view, event.x, 0).x
                lastX = pressX
                dragStarted = false
            }
            onPositionChanged: (event) => {
                if (!pressed || !split.resizable)
                    return
                const x = mapToItem(view, event.x, 0).x
                if (!dragStarted && Math.abs(x - pressX) >= Qt.styleHints.startDragDistance) {
                    dragStarted = true
                    split.beginDrag()
                }
                if (dragStarted) {
                    split.updateDrag(x - lastX)
                    lastX = x
                }
            }
            onReleased: {
                if (dragStarted)
                    split.endDrag()
                dragStarted = false
            }
            onCanceled: {
                if (dragStarted)
                    split.cancelDrag()
                dragStarted = false
            }
            onDoubleClicked: split.reset()
        }

        TolvaneToolTip {
            visible: mouse.containsMouse && !split.dragging
            text: split.tooltip
        }
    }

    Loader {
        objectName: UiKeys.splitView(view.storageKey, "trailing-pane")
        x: split.leadingWidth + split.dividerWidth
        width: split.trailingWidth
        height: view.height
        sourceComponent: view.trailing
    }
}
