import QtQuick
import Vesk.Ui
import Vesk.App

// Over every screen while the application is locked: the passcode field,
// the state's passcode messages, the store re-read and the way out for a
// forgotten passcode.
Rectangle {
    id: screen

    property QtObject appState
    // Where the recovery dialog opens; when not set, the navigator of the
    // route this screen is shown in (the lock layer's).
    property TolvaneNavigator navigator
    property TolvaneNavigator enclosingNavigator
    readonly property alias lockState: lock

    objectName: GateKeys.passcodeLockScreen
    color: TolvaneTheme.bg

    Component.onCompleted: {
        for (let p = screen.parent; p; p = p.parent) {
            if (p.navigator !== undefined && p.navigator) {
                screen.enclosingNavigator = p.navigator
                break
            }
        }
        field.forceActiveFocus()
    }

    AppPasscodeLockScreenState {
        id: lock
        appState: screen.appState
        navigator: screen.navigator ? screen.navigator : screen.enclosingNavigator
        onEntryCleared: field.clear()
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(420, screen.width - 48)
            x: (screen.width - width) / 2
            y: Math.max(24, (screen.height - implicitHeight) / 2)
            spacing: 16

            TolvaneBrandLogo {
                anchors.horizontalCenter: parent.horizontalCenter
                height: 74
                width: implicitWidth * 74 / implicitHeight
            }

            TolvaneText {
                width: parent.width
                text: "Код доступа"
                textStyle: TolvaneTheme.data.titleLarge
                color: TolvaneTheme.ink
                font.weight: Font.Bold
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }

            TolvaneText {
                width: parent.width
                text: "Введите 6 цифр, чтобы открыть приложение."
                color: TolvaneTheme.muted
                horizontalAlignment: Text.AlignHCenter
            }

            Item {
                width: parent.width
                height: field.implicitHeight

                TolvaneTextField {
                    id: field
                    objectName: GateKeys.passcodeLockField
                    anchors.fill: parent
                    leftPadding: 48
                    echoMode: TextInput.Password
                    passwordCharacter: "•"
                    placeholderText: "6 цифр"
                    maximumLength: lock.maximumLength
                    validator: RegularExpressionValidator { regularExpression: lock.entryPattern }
                    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    Accessible.name: "Код доступа"
                    onAccepted: lock.submit(field.text)
                }

                TolvaneIcon {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    name: "password"
                    color: TolvaneTheme.muted
                }
            }

            TolvaneText {
                objectName: GateKeys.passcodeLockMessage
                width: parent.width
                visible: lock.message.length > 0
                text: lock.message
                color: TolvaneTheme.muted
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
            }

            TolvaneButton {
                id: mainButton
                objectName: GateKeys.passcodeLockSubmit
                width: parent.width
                enabled: !lock.busy
                text: lock.mainButtonLabel
                contentItem: Item {
                    implicitWidth: children[0].implicitWidth
                    implicitHeight: children[0].implicitHeight

                    Row {
                        anchors.centerIn: parent
                        spacing: 8

                        TolvaneIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "lock_open"
                            color: mainButton.foreground
                            size: 20
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: mainButton.text
                            font: mainButton.font
                            color: mainButton.foreground
                            textFormat: Text.PlainText
                        }
                    }
                }
                onClicked: lock.submit(field.text)
            }

            TolvaneButton {
                objectName: GateKeys.passcodeLockForgot
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "text"
                enabled: !lock.busy
                text: "Не помню код"
                onClicked: lock.startRecoverAccess()
            }
        }
    }
}
