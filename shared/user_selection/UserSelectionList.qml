import QtQuick
import Vesk.Ui

// People as tappable rows, 89 pixels each, at most 320 high; rows are inert
// unless the list is selectable.
Item {
    id: list

    required property var model
    property real listHeight: 0
    property bool selectable: false
    signal chosen(int index)

    implicitHeight: listHeight

    ListView {
        anchors.fill: parent
        clip: true
        model: list.model
        boundsBehavior: Flickable.StopAtBounds
        delegate: UserSelectionTile {
            required property int index
            required property var model

            objectName: model.rowKey
            width: ListView.view.width
            userId: model.userId
            displayName: model.displayName
            username: model.username
            avatarUrl: model.avatarUrl
            title: model.title
            subtitle: model.subtitle
            onTap: list.selectable ? function() { list.chosen(index) } : null
        }
    }
}
