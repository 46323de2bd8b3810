import QtQuick
import QtQml.Models
import QtQuick.Templates as T
import Vesk.Ui

// The "more" button of a full-screen media viewer and its menu: "Скачать"
// first when `download` is given, then the caller's actions in order.
// `actions`: a list, or a function returning one, of {icon, label,
// onSelect}; `download`: a function, or null when saving is not offered.
T.ToolButton {
    id: control

    property var actions: []
    property var download: null
    property string downloadKey
    property bool downloading: false
    readonly property var resolvedActions: typeof actions === "function" ? actions() : (actions || [])
    readonly property alias menu: menu

    implicitWidth: 48
    implicitHeight: 48
    padding: 0
    Accessible.name: "Действия с медиа"

    onClicked: menu.opened ? menu.close() : menu.open()

    FullscreenMediaMenuState {
        id: entries
        hasDownload: typeof control.download === "function"
        downloading: control.downloading
        downloadKey: control.downloadKey
        actions: control.resolvedActions.map((a) => ({ icon: a.icon || "", label: a.label || "" }))
    }

    function choose(entry) {
        menu.close()
        if (entry.kind === "download") {
            if (typeof control.download === "function")
                control.download()
        } else {
            const action = control.resolvedActions[entry.index]
            if (action && typeof action.onSelect === "function")
                action.onSelect()
        }
    }

    contentItem: TolvaneIcon {
        name: "more_horiz"
        color: "white"
        size: 24
    }

    background: Rectangle {
        radius: width / 2
        color: Qt.rgba(0, 0, 0, 0.54)
        border.width: control.visualFocus ? 2 : 0
        border.color: TolvaneTheme.accent
    }

    TolvaneToolTip {
        visible: control.hovered && !menu.opened
        text: "Действия с медиа"
    }

    TolvanePopupMenu {
        id: menu
        y: control.height + 4
        x: control.width - width

        Instantiator {
            model: entries.entries
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
            delegate: T.MenuItem {
                id: item
                required property var modelData
                objectName: modelData.objectName
                implicitWidth: Math.max(200, row.implicitWidth + 28)
                implicitHeight: 48
                enabled: modelData.enabled
                text: modelData.label
                onTriggered: control.choose(modelData)

                contentItem: Row {
                    id: row
                    leftPadding: 14
                    spacing: 12
                    TolvaneIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: item.modelData.icon
                        size: 20
                        color: item.enabled ? TolvaneTheme.ink : TolvaneTheme.data.disabledColor
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: item.text
                        textFormat: Text.PlainText
                        color: item.enabled ? TolvaneTheme.data.popupMenuText.color : TolvaneTheme.data.disabledColor
                        font.pixelSize: TolvaneTheme.data.popupMenuText.pixelSize
                    }
                }
                background: Rectangle {
                    radius: 10
                    color: item.down ? TolvaneTheme.data.highlightColor
                         : item.highlighted || item.hovered ? TolvaneTheme.data.hoverColor : "transparent"
                }
            }
        }
    }
}
