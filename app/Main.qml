import QtQuick
import Vesk.Ui
import Vesk.App

// The application's root: the theme from the root state, the main
// navigator with the home, the lock layer over it while the app is locked,
// the offline strip, the update and banner slots and the overlay layer on
// top, inside the desktop surface.
Rectangle {
    id: root

    // The passcode lock screen and the theme gate around the shell.
    property url lockScreenUrl: "qrc:/Vesk/App/AppPasscodeLockScreen.qml"
    property url themeGateUrl: "qrc:/Vesk/App/ThemeChoiceGate.qml"
    readonly property TolvaneAppState appRoot: TolvaneAppScope.root
    readonly property bool locked: appRoot !== null && appRoot.lockLayerShown
    // A mandatory update covers everything: nothing below takes input.
    readonly property bool mandatory: appRoot !== null && appRoot.mandatoryUpdateShown

    objectName: "app-root"
    anchors.fill: parent
    color: TolvaneTheme.bg
    Behavior on color {
        enabled: root.appRoot !== null && root.appRoot.themeAnimationMs > 0
        ColorAnimation { duration: root.appRoot ? root.appRoot.themeAnimationMs : 0 }
    }

    Binding {
        target: TolvaneTheme
        property: "windowWidth"
        value: Math.min(root.width, 1720)
    }

    TolvaneNavigator {
        id: mainNavigator
        objectName: "main-navigator"
        initialUrl: "qrc:/Vesk/App/RootHomePage.qml"
        initialProperties: ({ themeGateUrl: root.themeGateUrl })
    }

    Component.onCompleted: {
        if (appRoot)
            appRoot.attachMainNavigator(mainNavigator)
    }

    // Back (the key or the mouse's back button): consumed under the lock,
    // else the main navigator's.
    Keys.onPressed: function(event) {
        if (event.key !== Qt.Key_Back)
            return
        event.accepted = true
        if (!root.appRoot || !root.appRoot.handleSystemBack())
            mainNavigator.back()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: {
            if (!root.appRoot || !root.appRoot.handleSystemBack())
                mainNavigator.back()
        }
    }

    TolvaneDesktopAppSurface {
        anchors.fill: parent

        Item {
            id: chain
            anchors.fill: parent

            Rectangle {
                id: strip
                objectName: RootKeys.offlineStrip
                visible: root.appRoot !== null && root.appRoot.offlineStripShown
                anchors.left: parent.left
                anchors.right: parent.right
                height: visible ? 44 : 0
                color: TolvaneTheme.surfaceSoft

                TolvaneText {
                    anchors.left: parent.left
                    anchors.right: stripRetry.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Не удалось подключиться. Сохранённые чаты доступны."
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }

                TolvaneButton {
                    id: stripRetry
                    objectName: RootKeys.offlineStripRetry
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    variant: "text"
                    text: "Повторить"
                    onClicked: root.appRoot.retryStart()
                }
            }

            AppInteractionRegion {
                id: region
                enabled: !root.mandatory
                Accessible.ignored: root.mandatory
                anchors.top: strip.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                onBack: function() {
                    if (!root.appRoot || !root.appRoot.handleSystemBack())
                        mainNavigator.back()
                }

                // Hidden while locked or during a navigation reset: not
                // painted, not hit, out of the focus chain and of accessibility.
                FocusScope {
                    id: mainStack
                    objectName: RootKeys.mainStack
                    anchors.fill: parent
                    visible: root.appRoot === null || !root.appRoot.hidden
                    enabled: visible
                    focus: !root.locked

                    TolvaneNavigatorView {
                        anchors.fill: parent
                        navigator: mainNavigator
                    }
                }

                Loader {
                    id: lockLayer
                    objectName: RootKeys.lockLayer
                    anchors.fill: parent
                    active: root.locked
                    focus: root.locked
                    sourceComponent: FocusScope {
                        focus: true
                        activeFocusOnTab: false

                        TolvaneNavigator {
                            id: lockNavigator
                            objectName: "lock-navigator"
                            initialUrl: root.lockScreenUrl
                            initialProperties: ({ appState: root.appRoot ? root.appRoot.appState : null })
                        }

                        // Keeps Tab inside the lock layer.
                        TolvaneNavigatorView {
                            anchors.fill: parent
                            navigator: lockNavigator
                        }

                        Component.onCompleted: root.appRoot.attachLockNavigator(lockNavigator)
                        Component.onDestruction: {
                            if (root.appRoot)
                                root.appRoot.attachLockNavigator(null)
                        }
                    }
                }
            }

            // The update members' overlay and card, and the banner.
            GuardedLoader {
                objectName: RootKeys.updateOverlay
                anchors.fill: parent
                pageUrl: root.appRoot && root.appRoot.updates ? root.appRoot.updateOverlayUrl : ""
                pageProperties: ({ updates: root.appRoot ? root.appRoot.updates : null })
            }
            GuardedLoader {
                objectName: RootKeys.progressCard
                visible: !root.mandatory
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 14
                pageUrl: root.appRoot && root.appRoot.updates ? root.appRoot.progressCardUrl : ""
                pageProperties: ({ updates: root.appRoot ? root.appRoot.updates : null })
            }
            GuardedLoader {
                objectName: RootKeys.banner
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                pageUrl: root.appRoot && root.appRoot.notifications ? root.appRoot.bannerUrl : ""
                pageProperties: ({ notifications: root.appRoot ? root.appRoot.notifications : null })
            }

            // The direct-call overlays, above the lock layer.
            Item {
                objectName: RootKeys.overlayLayer
                anchors.fill: parent
            }
        }
    }
}
