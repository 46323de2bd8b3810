import QtQuick
import QtQuick.Controls
import Vesk.Ui
import Vesk.Legal
import Vesk.Support

// The new-ticket sheet: topic, subject, description, one attachment, the
// rules link and the send button. Closes with true once a ticket exists.
GlassPanel {
    id: sheet

    property var route
    property QtObject navigator: null
    readonly property alias sheetState: ticket

    objectName: "new-support-ticket"
    radius: 30
    marginBottom: 18
    implicitHeight: Math.min(760, form.implicitHeight + 40)

    NewSupportTicketSheetState {
        id: ticket
        navigator: sheet.navigator
        onFocusRequested: function(field) {
            if (field === "subject")
                subjectField.forceActiveFocus()
            else
                descriptionField.forceActiveFocus()
        }
        onCloseRequested: function(created) { if (sheet.route) sheet.route.close(created) }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 40
        clip: true

        Column {
            id: form
            x: 22
            y: 14
            width: parent.width - 44
            spacing: 12

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 42
                height: 5
                radius: 2.5
                color: Qt.alpha(TolvaneTheme.ink, 0.18)
            }
            Text {
                text: "Новое обращение"
                color: TolvaneTheme.ink
                font.pixelSize: 22
                font.weight: 700
            }

            Text {
                text: "Тема"
                color: TolvaneTheme.muted
                font.pixelSize: 13
                font.weight: 600
            }
            ComboBox {
                objectName: "new-support-ticket-topic"
                width: parent.width
                enabled: !ticket.submitting
                model: ticket.topics
                textRole: "text"
                valueRole: "value"
                currentIndex: ticket.categoryIndex
                onActivated: function(index) { ticket.category = ticket.topics[index].value }
            }

            Text {
                text: "Кратко опишите вопрос"
                color: TolvaneTheme.muted
                font.pixelSize: 13
                font.weight: 600
            }
            TolvaneTextField {
                id: subjectField
                objectName: "new-support-ticket-subject"
                width: parent.width
                enabled: !ticket.submitting
                maximumLength: ticket.subjectMaxLength
                text: ticket.subject
                onTextEdited: ticket.subject = text
            }
            Text {
                objectName: "new-support-ticket-subject-message"
                width: parent.width
                text: ticket.subjectError !== "" ? ticket.subjectError : "Не менее 4 символов"
                color: ticket.subjectError !== "" ? "#F04438" : TolvaneTheme.muted
                font.pixelSize: 12
                font.weight: 600
            }

            Text {
                text: "Что произошло и какой результат вы ожидали?"
                width: parent.width
                wrapMode: Text.Wrap
                color: TolvaneTheme.muted
                font.pixelSize: 13
                font.weight: 600
            }
            TextArea {
                id: descriptionField
                objectName: "new-support-ticket-description"
                width: parent.width
                enabled: !ticket.submitting
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: TolvaneTheme.ink
                font.pixelSize: 15
                text: ticket.body
                height: Math.max(4 * 22 + 20, Math.min(8 * 22 + 20, implicitHeight))
                onTextChanged: if (text !== ticket.body) ticket.body = text
                background: Rectangle {
                    radius: TolvaneTheme.data.inputRadius
                    color: TolvaneTheme.data.inputFill
                }
            }
            Row {
                width: parent.width
                Text {
                    objectName: "new-support-ticket-description-message"
                    width: parent.width - counter.width
                    text: ticket.bodyError !== "" ? ticket.bodyError : "Не менее 4 символов"
                    color: ticket.bodyError !== "" ? "#F04438" : TolvaneTheme.muted
                    font.pixelSize: 12
                    font.weight: 600
                }
                Text {
                    id: counter
                    text: ticket.body.length + "/" + ticket.bodyMaxLength
                    color: TolvaneTheme.muted
                    font.pixelSize: 12
                }
            }

            Row {
                width: parent.width
                spacing: 8
                AttachmentPaperclipButton {
                    objectName: "new-support-ticket-attach"
                    tooltip: ticket.attachTooltip
                    enabled: !ticket.submitting
                    action: function() { ticket.pickAttachment() }
                }
                Row {
                    visible: ticket.hasAttachment
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 56
                    spacing: 6
                    TolvaneIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "attachment_rounded"
                        color: TolvaneTheme.ink
                    }
                    Text {
                        objectName: "new-support-ticket-attachment-name"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 80
                        text: ticket.attachmentName
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        color: TolvaneTheme.ink
                        font.pixelSize: 14
                        font.weight: 600
                    }
                    SoftIconButton {
                        objectName: "new-support-ticket-attachment-remove"
                        icon: "close_rounded"
                        tooltip: "Убрать вложение"
                        action: function() { ticket.removeAttachment() }
                    }
                }
            }

            LegalDocumentsLink {
                slugs: ["complaints-policy", "privacy-policy"]
                label: "Условия и правила"
                navigator: sheet.navigator
            }

            TolvaneButton {
                objectName: "new-support-ticket-send"
                width: parent.width
                iconName: "send_rounded"
                text: ticket.sendLabel
                enabled: !ticket.submitting
                onClicked: ticket.send()
            }
        }
    }
}
