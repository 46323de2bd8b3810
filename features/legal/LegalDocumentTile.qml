import QtQuick
import Vesk.Ui

// One row of the legal centre: a status badge, the title, a three-line
// subtitle and the acceptance mark; a tap opens the document.
TolvanePressable {
    id: tile

    property var document: ({})

    signal opened()

    objectName: "legal-document-tile-" + document.slug
    implicitHeight: Math.max(64, texts.implicitHeight + 24)
    Accessible.role: Accessible.Button
    accessibleName: document.title
    action: function() { tile.opened() }

    Rectangle {
        id: badge
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 20
        color: tile.document.published ? Qt.alpha(TolvaneTheme.accent, 0.12) : Qt.alpha(TolvaneTheme.line, 0.7)

        TolvaneIcon {
            anchors.centerIn: parent
            name: tile.document.badgeIcon
            size: 22
            color: tile.document.published ? TolvaneTheme.accent : TolvaneTheme.muted
        }
    }

    Column {
        id: texts
        x: badge.x + badge.width + 14
        anchors.verticalCenter: parent.verticalCenter
        width: tile.width - x - 56
        spacing: 2

        TolvaneText {
            width: parent.width
            text: tile.document.title
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 16, 700, 1.3)
        }
        TolvaneText {
            objectName: "legal-document-subtitle"
            width: parent.width
            text: tile.document.subtitle
            maximumLineCount: 3
            elide: Text.ElideRight
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 13, 400, 1.35)
        }
    }

    TolvaneIcon {
        objectName: "legal-document-mark"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        name: tile.document.trailingIcon
        size: 22
        color: tile.document.accepted ? "#22A06B" : TolvaneTheme.muted
    }
}
