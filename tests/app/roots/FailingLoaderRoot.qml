import QtQuick
import Vesk.App

// A root one of whose Loaders fails to build its component.
Item {
    objectName: "app-root"
    anchors.fill: parent

    GuardedLoader {
        objectName: "failing-slot"
        anchors.fill: parent
        pageUrl: "qrc:/test_roots/DoesNotExist.qml"
    }
}
