import QtQuick
import Vesk.Ui
import Vesk.Shell
import Vesk.App

// The home once the first profile is known: the shell, with the first-run
// theme choice as a banner above it while that choice is due. The banner
// does not block the shell below it.
Item {
    id: gate

    property QtObject appState
    // Where the appearance sheet opens; when not set, the navigator of the
    // route this gate is shown in.
    property TolvaneNavigator navigator
    property TolvaneNavigator enclosingNavigator
    readonly property alias gateState: choice
    readonly property alias shell: shellItem

    objectName: "theme-choice-gate"

    Component.onCompleted: {
        for (let p = gate.parent; p; p = p.parent) {
            if (p.navigator !== undefined && p.navigator) {
                gate.enclosingNavigator = p.navigator
                break
            }
        }
    }

    ThemeChoiceGateState {
        id: choice
        appState: gate.appState
        navigator: gate.navigator ? gate.navigator : gate.enclosingNavigator
    }

    Rectangle {
        id: banner

        readonly property real padding: 16

        objectName: GateKeys.themeChoiceBanner
        visible: choice.due
        width: parent.width
        height: visible ? bannerColumn.implicitHeight + 2 * padding : 0
        color: TolvaneTheme.surface
        Accessible.role: Accessible.Pane
        Accessible.name: choice.bannerText

        Column {
            id: bannerColumn
            x: banner.padding
            y: banner.padding
            width: banner.width - 2 * banner.padding
            spacing: 4

            TolvaneText {
                width: parent.width
                text: choice.bannerText
                color: TolvaneTheme.ink
                font.weight: Font.DemiBold
            }

            Row {
                anchors.right: parent.right
                spacing: 8

                TolvaneButton {
                    objectName: GateKeys.themeChoiceChange
                    variant: "text"
                    text: "Изменить"
                    onClicked: choice.startChooseTheme()
                }
                TolvaneButton {
                    objectName: GateKeys.themeChoiceSystem
                    variant: "text"
                    text: "Продолжить"
                    onClicked: choice.startKeepCurrentTheme()
                }
            }
        }
    }

    TolvaneShell {
        id: shellItem
        appState: gate.appState
        loading: gate.appState ? gate.appState.loading : false
        anchors.top: banner.visible ? banner.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
