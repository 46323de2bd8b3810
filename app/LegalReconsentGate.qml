import QtQuick
import Vesk.App

// Stands in for the screen of its own area until that screen exists.
ScreenPlaceholderPage {
    property var appState: null

    screenName: "LegalReconsentGate"
    title: "Правовые документы"
}
