import QtQuick
import Vesk.Ui
import Vesk.App

// The main navigator's first route: the home the root state chooses on
// every change notification of the state, with the message and the actions
// that state gives it.
Item {
    id: page

    property url themeGateUrl: "qrc:/Vesk/App/ThemeChoiceGate.qml"
    property var route
    readonly property TolvaneAppState appRoot: TolvaneAppScope.root
    // Without a root state (it could not be made) the error surface stands in.
    readonly property string home: appRoot ? appRoot.home : "unavailable"
    // A new home, or the shell's page replaced: the page is shown anew.
    readonly property string homeKey: appRoot ? appRoot.home + " " + appRoot.homeUrl : "unavailable"

    objectName: "root-home"

    Binding {
        target: page.appRoot
        when: page.appRoot !== null
        property: "themeGateUrl"
        value: page.themeGateUrl
    }

    // The inputs of the shown page, only those it takes.
    function homeProperties() {
        const root = page.appRoot
        const inputs = {}
        if (!root)
            return inputs
        if (root.homeTakesState)
            inputs.appState = root.appState
        if (root.homeMessage !== "")
            inputs.message = root.homeMessage
        if (root.homeHasRetry)
            inputs.retryAction = function() { root.homeRetry() }
        if (root.homeHasSignOut)
            inputs.signOutAction = function() { root.homeSignOut() }
        return inputs
    }

    function showHome() {
        homeLoader.show(page.appRoot ? page.appRoot.homeUrl : "qrc:/Vesk/App/ReleaseErrorSurface.qml",
                        page.homeProperties())
    }

    onHomeKeyChanged: showHome()
    Component.onCompleted: showHome()

    GuardedLoader {
        id: homeLoader
        objectName: RootKeys.home(page.home)
        anchors.fill: parent
        focus: true
    }
}
