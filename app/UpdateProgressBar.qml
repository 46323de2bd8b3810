import QtQuick
import Vesk.Ui

// The kit's linear bar with a sweeping value when no fraction is known.
TolvaneLinearProgress {
    id: bar

    property bool indeterminate: true
    property real fraction: 0
    property real sweep: 0

    value: indeterminate ? sweep : fraction

    NumberAnimation on sweep {
        running: bar.visible && bar.indeterminate && TolvaneTheme.animationsEnabled
        from: 0
        to: 1
        duration: 1200
        loops: Animation.Infinite
    }
}
