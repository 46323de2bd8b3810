import QtQuick
import Vesk.Ui

// Around an editor page: frozen while its guard is busy (no pointer input,
// no keyboard focus), and the focus goes when a send starts.
Item {
    id: frame

    required property EditorExitGuard guard
    default property alias content: holder.data

    Item {
        id: holder
        anchors.fill: parent
        enabled: !frame.guard.busy
    }

    Connections {
        target: frame.guard
        function onBusyStarted() {
            const window = frame.Window.window
            if (window && window.activeFocusItem)
                window.activeFocusItem.focus = false
        }
    }
}
