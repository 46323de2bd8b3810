import QtQuick
import Vesk.Ui
import Vesk.Support

// The tickets list: a heading panel, "Новое обращение", and the tickets (or
// the progress ring, the error or the empty panel).
AppScaffold {
    id: screen

    property var route
    property QtObject navigator: null
    readonly property alias supportState: support

    objectName: "support-screen"
    title: ""
    Component.onCompleted: title = "Поддержка Vesk"
    leading: Component {
        SoftIconButton {
            objectName: "support-back"
            icon: "arrow_back_rounded"
            tooltip: "Назад"
            action: function() { if (screen.route) screen.route.close(undefined) }
        }
    }
    trailing: Component {
        SoftIconButton {
            objectName: "support-refresh"
            icon: "refresh_rounded"
            tooltip: "Обновить"
            action: function() { support.refresh() }
        }
    }

    SupportScreenState {
        id: support
        navigator: screen.navigator
    }

    Flickable {
        id: page

        readonly property bool pulled: contentY < originY - 72

        objectName: "support-list"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 40
        clip: true
        onDraggingChanged: if (!dragging && pulled) support.refresh()

        TolvaneProgressRing {
            objectName: "support-pull-indicator"
            anchors.horizontalCenter: parent.horizontalCenter
            y: -page.contentY - 36
            width: 24
            height: 24
            strokeWidth: 2.5
            visible: page.contentY < -8
        }

        Column {
            id: content
            width: Math.min(760, page.width - 32)
            x: (page.width - width) / 2
            y: 12
            spacing: 14

            GlassPanel {
                width: parent.width
                implicitHeight: intro.implicitHeight + 36
                Row {
                    id: intro
                    x: 18
                    y: 18
                    width: parent.width - 36
                    spacing: 14
                    Rectangle {
                        width: 50
                        height: 50
                        radius: 25
                        color: TolvaneTheme.accent
                        TolvaneIcon {
                            anchors.centerIn: parent
                            name: "support_agent_rounded"
                            color: "#FFFFFF"
                        }
                    }
                    Column {
                        width: parent.width - 64
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Text {
                            width: parent.width
                            text: "Чем можем помочь?"
                            wrapMode: Text.Wrap
                            color: TolvaneTheme.ink
                            font.pixelSize: 19
                            font.weight: 700
                        }
                        Text {
                            width: parent.width
                            text: "Создайте обращение и общайтесь с сотрудником в одном диалоге."
                            wrapMode: Text.Wrap
                            color: TolvaneTheme.muted
                            font.pixelSize: 14
                            font.weight: 700
                        }
                    }
                }
            }

            AccentButton {
                objectName: "support-new-ticket"
                width: parent.width
                label: "Новое обращение"
                icon: "add_comment_rounded"
                action: support.canCreate ? function() { support.openNewTicket() } : null
            }

            TolvaneProgressRing {
                objectName: "support-loading"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 32
                height: 32
                visible: support.loading
            }
            InlineSupportStatus {
                objectName: "support-error"
                width: parent.width
                visible: !support.loading && support.error !== ""
                isError: true
                text: support.error
            }
            InlineSupportStatus {
                objectName: "support-empty"
                width: parent.width
                visible: !support.loading && support.error === "" && support.tickets.length === 0
                text: "У вас пока нет обращений."
            }
            Column {
                objectName: "support-tickets"
                width: parent.width
                spacing: 9
                visible: !support.loading && support.error === ""
                Repeater {
                    model: support.tickets
                    SupportTicketCard {
                        required property var modelData
                        width: parent.width
                        card: modelData
                        action: function() { support.openTicket(modelData.id) }
                    }
                }
            }
        }
    }
}
