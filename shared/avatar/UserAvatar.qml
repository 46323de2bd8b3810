import QtQuick
import Qt5Compat.GraphicalEffects
import Vesk.Ui

// A person's round picture: their image through the cached image view, a
// demo picture, or their coloured initial (dimmed while the image loads,
// full when it fails).
Item {
    id: avatar

    property string userId
    property string displayName
    property string username
    property string avatarUrl
    property real size: 40
    property bool accentRing: true
    readonly property string initial: AvatarRules.initial(displayName)
    readonly property string seed: AvatarRules.seed(username, displayName, userId)
    readonly property string reference: avatarUrl.trim()
    readonly property bool demo: reference.length > 0 && DemoMediaRules.isDemo(reference)
    readonly property real border: accentRing ? 2 : 1.5

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: AvatarRules.accessibleName(displayName, username)

    // Casts the shadow only.
    RectangularGlow {
        anchors.fill: parent
        anchors.topMargin: avatar.accentRing ? 10 : 7
        anchors.bottomMargin: -(avatar.accentRing ? 10 : 7)
        cornerRadius: avatar.size / 2
        glowRadius: (avatar.accentRing ? 18 : 14) / 2
        spread: 0
        color: avatar.accentRing ? Qt.rgba(0x52 / 255, 0x62 / 255, 0xF5 / 255, 0.16)
                                 : Qt.rgba(0x0F / 255, 0x17 / 255, 0x2A / 255, 0.10)
        visible: GraphicsInfo.api !== GraphicsInfo.Software
    }

    CircleClip {
        objectName: "user-avatar-frame-clip"
        anchors.fill: parent

        Rectangle {
            objectName: "user-avatar-frame"
            anchors.fill: parent
            radius: width / 2
            color: avatar.accentRing ? TolvaneTheme.accent : "white"
            border.width: avatar.border
            border.color: avatar.accentRing ? "white" : Qt.rgba(1, 1, 1, 0.92)
        }
        CircleClip {
            anchors.fill: parent
            anchors.margins: avatar.border

            Loader {
                objectName: "user-avatar-picture"
                anchors.fill: parent
                sourceComponent: avatar.reference.length === 0 ? plainInitial
                               : avatar.demo ? demoPicture : cachedPicture
            }
        }
    }

    Component {
        id: plainInitial
        AvatarInitial {
            letter: avatar.initial
            size: avatar.size
            seed: avatar.seed
        }
    }
    Component {
        id: demoPicture
        Item {
            DemoMediaImage {
                anchors.fill: parent
                url: avatar.reference
                fit: "cover"
            }
            RadialGradient {
                anchors.fill: parent
                visible: GraphicsInfo.api !== GraphicsInfo.Software
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 0.5; color: Qt.rgba(0, 0, 0, 0.12) }
                }
            }
        }
    }
    Component {
        id: cachedPicture
        CachedAppImage {
            url: avatar.reference
            fit: "cover"
            boxWidth: avatar.size
            boxHeight: avatar.size
            diskCache: true
            placeholder: Component {
                AvatarInitial { letter: avatar.initial; size: avatar.size; seed: avatar.seed; dimmed: true }
            }
            errorView: Component {
                AvatarInitial { letter: avatar.initial; size: avatar.size; seed: avatar.seed }
            }
        }
    }
}
