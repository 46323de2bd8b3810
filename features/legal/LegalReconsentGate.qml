import QtQuick
import Vesk.Ui
import Vesk.Legal

// What the root shows while the account must accept documents again: the
// re-consent screen for a blocking requirement, else a plain page with
// logging out and, once the load has ended, a retry.
Item {
    id: gate

    property QtObject appState
    property QtObject navigator: null
    readonly property alias gateState: gateModel

    objectName: "legal-reconsent-gate"

    // The route this gate is shown in (the root's home page).
    function enclosingRouteId() {
        for (let p = gate.parent; p; p = p.parent) {
            if (p.route !== undefined && p.route && p.route.id !== undefined)
                return p.route.id
        }
        return 0
    }

    LegalReconsentGateState {
        id: gateModel
        appState: gate.appState
        navigator: gate.navigator
        routeId: gate.enclosingRouteId()
    }

    Loader {
        anchors.fill: parent
        sourceComponent: gateModel.status === "blocked" ? screen : plain
    }

    Component {
        id: screen
        LegalReconsentScreen {
            appState: gate.appState
            gate: gateModel
            requirement: gateModel.requirement
            navigator: gate.navigator
            routeId: gateModel.routeId
        }
    }

    Component {
        id: plain
        AppScaffold {
            objectName: "legal-gate-page"
            title: "Правила и согласия"
            trailing: Component {
                TolvaneButton {
                    objectName: "legal-gate-logout"
                    variant: "text"
                    text: "Выйти"
                    onClicked: gateModel.logout()
                }
            }

            TolvaneProgressRing {
                anchors.centerIn: parent
                visible: gateModel.status === "loading"
            }
            Column {
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 12
                visible: gateModel.status === "fallback"

                TolvaneText {
                    objectName: "legal-gate-message"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Не удалось проверить обязательные документы."
                }
                TolvaneButton {
                    objectName: "legal-gate-retry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    variant: "text"
                    text: "Повторить"
                    onClicked: gateModel.reload()
                }
            }
        }
    }
}
