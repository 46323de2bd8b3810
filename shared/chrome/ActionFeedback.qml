import QtQuick
import Vesk.Ui

// Shrinks its content slightly while pressed; the content's own taps are
// unchanged.
Item {
    id: feedback

    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    ActionFeedbackState {
        id: state
        animationsEnabled: TolvaneTheme.animationsEnabled
    }

    Item {
        id: holder
        anchors.fill: parent
        scale: state.scale
        Behavior on scale {
            NumberAnimation { duration: state.duration; easing.type: Easing.OutCubic }
        }
    }

    Repeater {
        model: 2
        delegate: Item {
            anchors.fill: parent
            PointHandler {
                onActiveChanged: {
                    if (active)
                        state.pointerDown(point.id)
                    else
                        state.pointerUp(point.id)
                }
                onCanceled: (point) => state.pointerCancel(point.id)
            }
        }
    }
}
