import QtQuick
import Vesk.Ui
import Vesk.Legal

// One edition of a legal document: its title, its status line and its body
// (or the preparation notice for a document without an approved edition).
AppScaffold {
    id: screen

    property string slug
    property string version
    property var route
    property QtObject navigator: null
    readonly property alias documentState: doc

    objectName: "legal-document"
    leading: Component {
        SoftIconButton {
            objectName: "legal-document-back"
            icon: "arrow_back_rounded"
            tooltip: "Назад"
            action: function() { if (screen.route) screen.route.close(undefined) }
        }
    }

    LegalDocumentState {
        id: doc
        slug: screen.slug
        version: screen.version
    }

    TolvaneProgressRing {
        anchors.centerIn: parent
        visible: doc.status === "loading"
    }

    Column {
        anchors.centerIn: parent
        width: parent.width
        visible: doc.status === "failed"

        EmptyState {
            objectName: "legal-document-failure"
            width: parent.width
            icon: "error_outline"
            title: "Документ недоступен"
            message: "Не удалось загрузить выбранную редакцию."
        }
        TolvaneButton {
            objectName: "legal-document-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            variant: "text"
            iconName: "refresh_rounded"
            text: "Повторить"
            onClicked: doc.retry()
        }
    }

    Flickable {
        id: page
        objectName: "legal-document-page"
        anchors.fill: parent
        visible: doc.status === "ready"
        contentWidth: width
        contentHeight: content.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            x: 24
            y: 12
            width: page.width - 48
            spacing: 10

            TextEdit {
                objectName: "legal-document-title"
                width: parent.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: doc.documentTitle
                color: TolvaneTheme.ink
                font.pixelSize: 24
                font.weight: 700
            }
            TextEdit {
                objectName: "legal-document-status"
                width: parent.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: doc.statusLine
                color: doc.published ? TolvaneTheme.muted : "#B45309"
                font.pixelSize: 14
                font.weight: 600
            }
            Item { width: 1; height: 6 }
            LegalMarkdownBody {
                width: parent.width
                visible: doc.published
                markdown: doc.published ? doc.body : ""
                navigator: screen.navigator
            }
            Rectangle {
                objectName: "legal-document-draft"
                visible: !doc.published
                width: parent.width
                height: draftText.implicitHeight + 32
                radius: 22
                color: Qt.alpha("#F79009", 0.12)
                border.color: Qt.alpha("#F79009", 0.28)

                TextEdit {
                    id: draftText
                    x: 16
                    y: 16
                    width: parent.width - 32
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: "Текст документа ещё проходит подготовку и юридическую проверку. Принятие этой черновой оболочки не запрашивается."
                    color: TolvaneTheme.ink
                    font.pixelSize: 15
                    font.weight: 600
                }
            }
        }
    }
}
