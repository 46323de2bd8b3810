import QtQuick
import Vesk.Ui
import Vesk.App

// The main navigator's first route: the home the root state chooses on
// every change notification of the state.
Item {
    id: page

    property url themeGateUrl: "qrc:/Vesk/App/ThemeChoiceGate.qml"
    property var route
    readonly property TolvaneAppState appRoot: TolvaneAppScope.root
    // Without a root state (it could not be made) the error surface stands in.
    readonly property string home: appRoot ? appRoot.home : "unavailable"

    objectName: "root-home"

    function urlFor(home) {
        switch (home) {
        case "connection-failure": return "qrc:/Vesk/App/ConnectionFailureScreen.qml"
        case "email-auth": return "qrc:/Vesk/App/EmailAuthScreen.qml"
        case "session-retry":
        case "profile-retry": return "qrc:/Vesk/App/AccountStartupRetryScreen.qml"
        case "legal-reconsent": return "qrc:/Vesk/App/LegalReconsentGate.qml"
        case "shell": return page.themeGateUrl
        case "unavailable": return "qrc:/Vesk/App/ReleaseErrorSurface.qml"
        default: return "qrc:/Vesk/App/VeskSplashScreen.qml"
        }
    }

    function propertiesFor(home) {
        const root = page.appRoot
        switch (home) {
        case "connection-failure":
            return { retryAction: function() { root.retryStart() } }
        case "email-auth":
        case "legal-reconsent":
        case "shell":
            return { appState: root ? root.appState : null }
        case "session-retry":
            return { message: "Не удалось открыть сохранённую сессию.",
                     retryAction: function() { root.retrySecureSession() } }
        case "profile-retry":
            return { message: "Не удалось загрузить профиль. Попробуйте ещё раз.",
                     retryAction: function() { root.retryProfile() },
                     signOutAction: function() { root.signOut() } }
        default:
            return {}
        }
    }

    GuardedLoader {
        id: homeLoader
        objectName: RootKeys.home(page.home)
        anchors.fill: parent
        focus: true
        pageProperties: page.propertiesFor(page.home)
        pageUrl: page.urlFor(page.home)
    }
}
