import QtQuick
import Vesk.Ui
import Vesk.Shell

// The signed-in home: five sections kept alive side by side, only the
// selected one shown, switched by the floating navigation and, on the
// desktop layout, by Ctrl+1 … Ctrl+5.
FocusScope {
    id: shell

    readonly property alias shellState: navState
    // The sections' pages until their screens exist.
    property Component sectionPage: ShellSectionPlaceholder {}
    readonly property bool animate: TolvaneTheme.animationsEnabled
    // The application state: the chat badge, the clips mode and the guards.
    property var appState: null
    // The state is loading (also bound by whoever shows the shell): the launch screen covers the sections.
    property bool loading: false
    // The sign-in screen of its own area, shown when the session goes under the shell.
    property url signInScreenUrl: "qrc:/Vesk/Auth/EmailAuthScreen.qml"
    readonly property bool guarded: shell.loading || navState.guard !== ""

    objectName: "tolvane-shell"
    focus: true

    TolvaneShellState {
        id: navState
        appState: shell.appState
        windowWidth: shell.width
        paletteDark: TolvaneTheme.palette.isDark
    }

    Rectangle {
        anchors.fill: parent
        color: navState.immersiveClips ? "#050608" : TolvaneTheme.bg
    }

    Repeater {
        id: sections
        model: navState.sections
        // Kept alive behind a guard, but neither drawn nor hit.
        delegate: Item {
            id: section

            required property int index
            required property var modelData
            readonly property bool selected: navState.selectedIndex === index
            property Flickable flickable: null

            objectName: ShellKeys.section(index)
            // The previews of the feed and of the catalog warm up as their groups.
            FeedWarmupScope.group: modelData.id === "feed" ? "home" : modelData.id === "catalog" ? "catalog" : ""
            width: shell.width
            height: shell.height
            // Kept alive; only the selected one is drawn, hit and focused.
            visible: selected && !shell.guarded

            TolvaneDesktopContentFrame {
                anchors.fill: parent
                maxWidth: navState.desktopLayout ? section.modelData.maxWidth : parent.width
                bottomPadding: navState.desktopLayout ? section.modelData.bottomPadding : 0
                background: navState.desktopLayout && section.modelData.hasBackground ? section.modelData.background
                                                                                 : "transparent"

                Loader {
                    id: page
                    anchors.fill: parent
                    sourceComponent: shell.sectionPage
                    onLoaded: {
                        item.title = section.modelData.label
                        item.scrollable = section.index <= 1
                        // Clips stand on their own dark background.
                        if (section.modelData.hasBackground)
                            item.titleColor = "white"
                        section.flickable = item
                        if (section.index === 0)
                            navState.feedScrollAttached = true
                    }
                }
            }

            Connections {
                target: section.flickable
                property real lastY: 0
                function onContentYChanged() {
                    const f = section.flickable
                    const delta = f.contentY - lastY
                    lastY = f.contentY
                    navState.onNavigationScroll(section.index, 0, true, delta, f.contentY, f.originY)
                }
            }

            NumberAnimation {
                id: toStart
                target: section.flickable
                property: "contentY"
                duration: navState.feedScrollMillis
                easing.type: Easing.OutCubic
            }
            Connections {
                target: section.index === 0 ? navState : null
                function onScrollFeedToStart() {
                    if (!section.flickable)
                        return
                    toStart.to = section.flickable.originY
                    toStart.restart()
                }
            }
        }
    }

    FloatingNav {
        id: nav
        shell: navState
        visible: navState.navigationShown && !shell.guarded
        x: navState.navX
        y: shell.height - navState.navBottomInset - height
        width: navState.navWidth
        height: navState.navHeight
        Behavior on width {
            enabled: shell.animate
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
        Behavior on height {
            enabled: shell.animate
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
        Behavior on x {
            enabled: shell.animate
            NumberAnimation { duration: 200; easing.type: Easing.OutCubic }
        }
    }

    // While the state loads, over the sections.
    LaunchScreen {
        anchors.fill: parent
        visible: shell.loading || navState.guard === "loading"
    }

    // The saved session could not be read and no session is set.
    Rectangle {
        objectName: ShellKeys.sessionRetry
        anchors.fill: parent
        visible: !shell.loading && navState.guard === "session-unreadable"
        color: TolvaneTheme.bg

        Column {
            anchors.centerIn: parent
            width: parent.width - 48
            spacing: 12

            TolvaneText {
                width: parent.width
                text: "Не удалось открыть сохранённую сессию"
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            TolvaneButton {
                objectName: ShellKeys.sessionRetryButton
                anchors.horizontalCenter: parent.horizontalCenter
                variant: "filled"
                text: "Повторить"
                onClicked: navState.retrySecureSession()
            }
        }
    }

    // No session: the sign-in screen in its sign-in mode.
    Loader {
        objectName: ShellKeys.signIn
        anchors.fill: parent
        active: !shell.loading && navState.guard === "signed-out"
        visible: active
        function show() {
            if (active)
                setSource(shell.signInScreenUrl, { appState: shell.appState })
        }
        Component.onCompleted: show()
        onActiveChanged: show()
    }

    // Ctrl+1 … Ctrl+5 on the desktop layout, and only while the shell is
    // shown and takes input (not behind a lock or a reset).
    Instantiator {
        model: 5
        delegate: Shortcut {
            required property int index
            sequences: ["Ctrl+" + (index + 1)]
            enabled: navState.shortcutsEnabled && shell.visible && shell.enabled && !shell.guarded
            context: Qt.WindowShortcut
            onActivated: navState.handleShortcut(index)
        }
    }
}
