import QtQuick
import Vesk.Ui
import Vesk.Challenges

// The challenge list: the intro card, then the progress, error, empty or
// stale-data panel the state chooses, then one mission card per challenge.
AppScaffold {
    id: screen

    property var route
    property QtObject navigator: null
    readonly property alias listState: list_state

    objectName: "challenges"
    title: ""
    Component.onCompleted: title = "Челленджи"
    leading: Component {
        SoftIconButton {
            objectName: "challenges-back"
            icon: "arrow_back_rounded"
            tooltip: "Назад"
            action: function() { if (screen.route) screen.route.close(undefined) }
        }
    }

    ChallengesScreenState {
        id: list_state
        navigator: screen.navigator
    }

    ListView {
        id: list

        readonly property bool pulled: contentY < originY - 72
        readonly property bool firstLoad: list_state.loading && list_state.challengeCount === 0

        objectName: "challenges-list"
        anchors.fill: parent
        model: list_state.error === "" && !firstLoad ? list_state.cards : []
        spacing: 12
        topMargin: 8
        bottomMargin: 112
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (pulled) list_state.reload()

        header: Column {
            width: list.width
            spacing: 12
            bottomPadding: 12

            MissionIntroCard {
                x: 20
                width: parent.width - 40
                activeCount: list_state.challengeCount
            }
            TolvaneProgressRing {
                objectName: "challenges-progress"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: list.firstLoad
            }
            ChallengeEmptyState {
                objectName: "challenges-error"
                x: 20
                width: parent.width - 40
                visible: !list.firstLoad && list_state.error !== ""
                icon: "cloud_off"
                title: "Не удалось загрузить задания"
                message: list_state.error
                actionLabel: "Повторить"
                action: function() { list_state.reload() }
            }
            ChallengeEmptyState {
                objectName: "challenges-empty"
                x: 20
                width: parent.width - 40
                visible: !list.firstLoad && list_state.error === "" && list_state.challengeCount === 0
                icon: "flag"
                title: "Доступных челленджей пока нет"
                message: "Когда появится новое задание, оно будет доступно здесь."
            }
            ChallengeEmptyState {
                objectName: "challenges-stale"
                x: 20
                width: parent.width - 40
                visible: !list.firstLoad && list_state.error === "" && list_state.challengeCount > 0
                         && list_state.staleNotice !== ""
                icon: "cloud_off"
                title: "Показаны последние загруженные данные"
                message: list_state.staleNotice
                actionLabel: "Обновить"
                action: function() { list_state.reload() }
            }
        }

        delegate: ChallengeMissionCard {
            required property var modelData
            x: 20
            width: list.width - 40
            card: modelData
            tapAction: function() { list_state.open(modelData.id) }
        }
    }

    TolvaneProgressRing {
        objectName: "challenges-refresh"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: 28
        height: 28
        strokeWidth: 2.5
        visible: list.contentY < list.originY - 24
    }
}
