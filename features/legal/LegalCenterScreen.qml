import QtQuick
import Vesk.Ui
import Vesk.Legal

// The legal centre: the documents for the given slugs (all when empty),
// grouped by category; handed documents, it shows those and never loads.
AppScaffold {
    id: screen

    property var slugs: []
    property var documents: undefined
    property var route
    property QtObject navigator: null
    readonly property alias centerState: center

    objectName: "legal-center"
    // Set once the page is complete: a title given while the header's
    // leading button is still loading leaves the title under the button.
    title: ""
    Component.onCompleted: title = "Документы и правила"
    leading: Component {
        SoftIconButton {
            objectName: "legal-center-back"
            icon: "arrow_back_rounded"
            tooltip: "Назад"
            action: function() { if (screen.route) screen.route.close(undefined) }
        }
    }

    LegalCenterState {
        id: center
        slugs: screen.slugs
        documents: screen.documents
        navigator: screen.navigator
    }

    TolvaneProgressRing {
        anchors.centerIn: parent
        visible: center.status === "loading"
    }

    EmptyState {
        objectName: "legal-center-empty"
        anchors.centerIn: parent
        width: parent.width
        visible: center.status === "empty"
        icon: "description_outlined"
        title: "Документы готовятся"
        message: "Утверждённые редакции появятся здесь до открытия регистрации."
    }

    ListView {
        id: list

        readonly property bool pulled: contentY < originY - 72

        objectName: "legal-center-list"
        anchors.fill: parent
        visible: center.status === "ready" || center.status === "failed"
        model: center.status === "ready" ? center.sections : (center.status === "failed" ? 1 : 0)
        spacing: 18
        topMargin: 8
        bottomMargin: 24
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (pulled) center.reload()

        header: Item {
            width: list.width
            height: center.status === "ready" ? intro.height + 18 : 0

            Rectangle {
                id: intro
                visible: center.status === "ready"
                x: 20
                width: parent.width - 40
                height: introText.implicitHeight + 32
                radius: 24
                color: Qt.alpha(TolvaneTheme.accent, 0.08)
                border.color: Qt.alpha(TolvaneTheme.accent, 0.18)

                TolvaneIcon {
                    id: introIcon
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    name: "verified_user"
                    size: 28
                    color: TolvaneTheme.accent
                }
                TolvaneText {
                    id: introText
                    x: introIcon.x + introIcon.width + 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - 16
                    text: "Условия и правила Vesk. Выберите документ, чтобы прочитать его полностью."
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 15, 700, 1.35)
                }
            }
        }

        delegate: Loader {
            required property var modelData
            required property int index

            width: list.width
            sourceComponent: center.status === "failed" ? failure : section

            Component {
                id: failure
                EmptyState {
                    objectName: "legal-center-failure"
                    height: Math.max(implicitHeight, list.height - 40)
                    icon: "gavel"
                    title: "Не удалось загрузить документы"
                    message: "Проверьте соединение и повторите попытку."
                    actionLabel: "Повторить"
                    actionIcon: "refresh_rounded"
                    action: function() { center.reload() }
                }
            }
            Component {
                id: section
                Column {
                    objectName: "legal-center-section-" + index
                    spacing: 10

                    TolvaneText {
                        objectName: "legal-center-heading"
                        x: 24
                        width: list.width - 48
                        text: modelData.heading
                        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 18, 700, 1.3)
                    }
                    GlassPanel {
                        x: 20
                        width: list.width - 40
                        radius: 24
                        height: tiles.implicitHeight

                        Column {
                            id: tiles
                            width: parent.width

                            Repeater {
                                model: modelData.tiles
                                delegate: Column {
                                    required property var modelData
                                    required property int index
                                    width: tiles.width

                                    TolvaneDivider { width: parent.width; visible: index > 0 }
                                    LegalDocumentTile {
                                        width: parent.width
                                        document: modelData
                                        onOpened: center.openDocument(modelData.slug, modelData.title, modelData.version)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    TolvaneProgressRing {
        objectName: "legal-center-refresh"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: 28
        height: 28
        strokeWidth: 2.5
        visible: list.visible && list.contentY < list.originY - 24
    }
}
