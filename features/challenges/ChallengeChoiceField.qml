import QtQuick
import Vesk.Ui

// A labelled drop-down: the chosen item's text; a tap lists the items
// ({value, text}) under it, a tap on one reports its value.
Column {
    id: field

    property string label
    property string icon
    property var items: []
    property string value
    property string errorText
    property bool open: false
    readonly property string shownText: {
        for (let i = 0; i < items.length; ++i) {
            if (items[i].value === value)
                return items[i].text
        }
        return ""
    }

    signal chosen(string value)

    spacing: 6
    onEnabledChanged: if (!enabled) open = false

    Rectangle {
        width: parent.width
        height: 58
        radius: TolvaneTheme.data.inputRadius
        color: TolvaneTheme.data.inputFill
        border.width: field.errorText !== "" ? 1 : 0
        border.color: "#FF4E3D"

        TolvaneIcon {
            id: lead
            x: 14
            anchors.verticalCenter: parent.verticalCenter
            name: field.icon
            size: 22
            color: TolvaneTheme.muted
        }
        Column {
            x: lead.x + lead.width + 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - 44
            TolvaneText {
                width: parent.width
                text: field.label
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 500, 1.2)
            }
            TolvaneText {
                objectName: field.objectName ? field.objectName + "-value" : ""
                width: parent.width
                text: field.shownText
                elide: Text.ElideRight
                maximumLineCount: 1
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 15, 600, 1.3)
            }
        }
        TolvaneIcon {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: field.open ? "expand_less" : "expand_more"
            size: 24
            color: TolvaneTheme.muted
        }
        MouseArea {
            anchors.fill: parent
            enabled: field.enabled
            onClicked: field.open = !field.open
        }
    }
    Repeater {
        model: field.open ? field.items : []
        delegate: Rectangle {
            required property var modelData
            required property int index
            objectName: field.objectName ? field.objectName + "-item-" + modelData.value : ""
            width: field.width
            height: 44
            radius: 12
            color: modelData.value === field.value ? Qt.alpha(TolvaneTheme.accent, 0.10) : TolvaneTheme.surface
            TolvaneText {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 32
                text: modelData.text
                elide: Text.ElideRight
                maximumLineCount: 1
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 15, 500, 1.3)
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    field.open = false
                    field.chosen(modelData.value)
                }
            }
        }
    }
    TolvaneText {
        objectName: field.objectName ? field.objectName + "-error" : ""
        visible: field.errorText !== ""
        width: parent.width
        text: field.errorText
        textStyle: TolvaneTheme.textScale.style("#FF4E3D", 12, 500, 1.3)
    }
}
