import QtQuick
import Vesk.Ui

// Adult material stays under a blurred, grained cover until the user taps
// the label and confirms. While covered the content is out of the scene:
// hidden through the effect source (only the blurred snapshot shows it),
// disabled and ignored by accessibility.
Item {
    id: gate

    property bool mature: false
    property string contentId
    // The navigator the confirmation dialog opens on.
    property QtObject navigator
    default property alias content: holder.data
    readonly property bool covered: state_.covered
    signal revealed()

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    MatureContentGateState {
        id: state_
        mature: gate.mature
        contentId: gate.contentId
        navigator: gate.navigator
        onRevealConfirmed: gate.revealed()
    }

    Item {
        id: holder
        anchors.fill: parent
        enabled: !state_.covered
        Accessible.ignored: state_.covered
    }

    // Keeps the covered content out of every renderer's scene.
    ShaderEffectSource {
        width: 0
        height: 0
        sourceItem: state_.covered ? holder : null
        hideSource: state_.covered
        live: false
    }

    Item {
        objectName: "mature-content-clip"
        anchors.fill: parent
        clip: true
        visible: state_.covered

        Item {
            objectName: "mature-content-gate"
            anchors.fill: parent

            // Until the snapshot is blurred nothing of the content shows.
            Rectangle {
                anchors.fill: parent
                color: "#1c1c1e"
            }
            BlurredCover {
                anchors.fill: parent
                sourceItem: state_.covered ? holder : null
                sigma: 22
                Accessible.ignored: true
            }
            MatureContentGrain {
                anchors.fill: parent
            }
            MouseArea {
                objectName: "mature-content-reveal"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                Accessible.role: Accessible.Button
                Accessible.name: "Показать контент 18 плюс"
                Accessible.onPressAction: state_.requestReveal()
                onClicked: state_.requestReveal()

                MatureContentLabel {
                    anchors.centerIn: parent
                }
            }
        }
    }
}
