import QtQuick
import QtQuick.Controls
import Vesk.Ui
import Vesk.Support

// One ticket's conversation: its card, the bubbles of the user and of
// support, and the composer while the ticket is not closed.
AppScaffold {
    id: screen

    property string ticketId
    property var route
    property QtObject navigator: null
    readonly property alias ticketState: ticket

    objectName: "support-ticket-screen"
    title: ticket.title
    leading: Component {
        SoftIconButton {
            objectName: "support-ticket-back"
            icon: "arrow_back_rounded"
            tooltip: "Назад"
            action: function() { if (screen.route) screen.route.close(undefined) }
        }
    }

    SupportTicketScreenState {
        id: ticket
        ticketId: screen.ticketId
        navigator: screen.navigator
    }

    TolvaneProgressRing {
        objectName: "support-ticket-loading"
        anchors.centerIn: parent
        width: 32
        height: 32
        visible: ticket.loading
    }

    Column {
        anchors.centerIn: parent
        width: Math.min(840, parent.width - 32)
        spacing: 14
        visible: !ticket.loading && ticket.error !== ""
        InlineSupportStatus {
            objectName: "support-ticket-error"
            width: parent.width
            isError: true
            text: ticket.error
        }
        TolvaneButton {
            objectName: "support-ticket-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "refresh_rounded"
            text: "Повторить"
            enabled: !ticket.loadInFlight
            onClicked: ticket.retry()
        }
    }

    Item {
        id: conversation
        objectName: "support-ticket-conversation"
        width: Math.min(840, parent.width)
        height: parent.height
        x: (parent.width - width) / 2
        visible: !ticket.loading && ticket.error === ""

        SupportTicketCard {
            id: header
            x: 16
            y: 8
            width: parent.width - 32
            card: ticket.card
        }

        ListView {
            id: messages
            objectName: "support-ticket-messages"
            anchors.top: header.bottom
            anchors.topMargin: 12
            anchors.bottom: composer.visible ? composer.top : parent.bottom
            width: parent.width
            clip: true
            spacing: 10
            model: ticket.messages
            delegate: Item {
                id: bubbleRow

                required property var modelData
                required property int index
                readonly property bool fromSupport: modelData.fromSupport === true

                width: messages.width
                height: bubble.height

                Rectangle {
                    id: bubble
                    objectName: "support-message-bubble-" + bubbleRow.index
                    width: Math.min(340, messages.width - 32, Math.max(lines.implicitWidth, 80) + 28)
                    height: lines.implicitHeight + 22
                    x: bubbleRow.fromSupport ? 16 : messages.width - width - 16
                    radius: 18
                    color: bubbleRow.fromSupport ? TolvaneTheme.surfaceSoft : TolvaneTheme.accent
                    border.width: bubbleRow.fromSupport ? 1 : 0
                    border.color: TolvaneTheme.line

                    Column {
                        id: lines
                        x: 14
                        y: 11
                        width: Math.min(340 - 28, messages.width - 60)
                        spacing: 4
                        Text {
                            text: bubbleRow.modelData.sender
                            textFormat: Text.PlainText
                            color: bubbleRow.fromSupport ? TolvaneTheme.accent : Qt.alpha("#FFFFFF", 0.7)
                            font.pixelSize: 12
                            font.weight: 700
                        }
                        Text {
                            objectName: bubble.objectName + "-body"
                            width: parent.width
                            visible: text !== ""
                            text: bubbleRow.modelData.body
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: bubbleRow.fromSupport ? TolvaneTheme.ink : "#FFFFFF"
                            font.pixelSize: 15
                            font.weight: 600
                        }
                        TolvanePressable {
                            objectName: bubble.objectName + "-attachment"
                            visible: bubbleRow.modelData.hasAttachment === true
                            width: parent.width
                            height: 28
                            accessibleName: bubbleRow.modelData.attachmentName
                            action: function() { ticket.openAttachment(bubbleRow.modelData.attachmentUrl) }
                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                TolvaneIcon {
                                    name: "attachment_rounded"
                                    size: 18
                                    color: bubbleRow.fromSupport ? TolvaneTheme.ink : "#FFFFFF"
                                }
                                Text {
                                    text: bubbleRow.modelData.attachmentName
                                    textFormat: Text.PlainText
                                    font.underline: true
                                    font.weight: 600
                                    font.pixelSize: 14
                                    color: bubbleRow.fromSupport ? TolvaneTheme.ink : "#FFFFFF"
                                }
                                TolvaneIcon {
                                    name: "open_in_new_rounded"
                                    size: 17
                                    color: bubbleRow.fromSupport ? TolvaneTheme.muted : Qt.alpha("#FFFFFF", 0.7)
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: composer
            objectName: "support-ticket-composer"
            visible: ticket.composerShown
            anchors.bottom: parent.bottom
            width: parent.width
            height: composerColumn.implicitHeight + 20
            color: TolvaneTheme.surface

            Rectangle {
                width: parent.width
                height: 1
                color: TolvaneTheme.line
            }
            Column {
                id: composerColumn
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 6
                Row {
                    visible: ticket.hasAttachment
                    width: parent.width
                    spacing: 6
                    TolvaneIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "attachment_rounded"
                    }
                    Text {
                        objectName: "support-ticket-attachment-name"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 90
                        text: ticket.attachmentName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: TolvaneTheme.ink
                        font.pixelSize: 14
                    }
                    SoftIconButton {
                        icon: "close_rounded"
                        tooltip: "Убрать вложение"
                        action: function() { ticket.removeAttachment() }
                    }
                }
                Row {
                    width: parent.width
                    spacing: 6
                    AttachmentPaperclipButton {
                        objectName: "support-ticket-attach"
                        tooltip: "Добавить вложение"
                        enabled: !ticket.sending
                        action: function() { ticket.pickAttachment() }
                    }
                    TextArea {
                        id: replyField
                        objectName: "support-ticket-reply"
                        width: parent.width - 120
                        placeholderText: "Сообщение поддержке"
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        color: TolvaneTheme.ink
                        font.pixelSize: 15
                        height: Math.min(5 * 22 + 16, Math.max(40, implicitHeight))
                        text: ticket.reply
                        onTextChanged: if (text !== ticket.reply) ticket.reply = text
                        background: Rectangle {
                            radius: 18
                            color: TolvaneTheme.data.inputFill
                        }
                    }
                    Item {
                        width: 48
                        height: 48
                        TolvaneProgressRing {
                            anchors.centerIn: parent
                            width: 20
                            height: 20
                            visible: ticket.sending
                        }
                        SoftIconButton {
                            objectName: "support-ticket-send"
                            anchors.centerIn: parent
                            visible: !ticket.sending
                            icon: "send_rounded"
                            tooltip: "Отправить"
                            selected: true
                            action: function() { ticket.send() }
                        }
                    }
                }
            }
        }
    }
}
