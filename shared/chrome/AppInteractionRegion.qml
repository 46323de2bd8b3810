import QtQuick
import Vesk.Ui

// The app-wide wrapper: a press outside the focused text field takes its
// focus (unless an AppKeyboardDismissScope keeps it). On the desktop the
// edge swipe does nothing and takes no pointer events.
AppKeyboardDismissRegion {
    id: region

    // The root's Back; kept for the platforms whose edge swipe calls it.
    property var onBack: null
}
