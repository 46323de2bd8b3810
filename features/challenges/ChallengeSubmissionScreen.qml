import QtQuick
import Vesk.Ui
import Vesk.Challenges

// The submission form; the route closes with the created submission.
AppScaffold {
    id: screen

    property var values
    property var blockedVeskIds: []
    property var route
    property QtObject navigator: null
    readonly property alias formState: form

    objectName: "challenge-submission-screen"
    title: ""
    Component.onCompleted: title = "Отправка материала"
    leading: Component {
        SoftIconButton {
            objectName: "challenge-submission-back"
            icon: "arrow_back_rounded"
            tooltip: "Назад"
            enabled: !form.submitting
            action: function() { if (screen.route) screen.route.close(undefined) }
        }
    }

    ChallengeSubmissionScreenState {
        id: form
        values: screen.values
        blockedVeskIds: screen.blockedVeskIds
        navigator: screen.navigator
        onSubmitted: function(submission) { if (screen.route) screen.route.close(submission) }
    }

    Flickable {
        id: flick
        objectName: "challenge-submission-form"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 8 + 112
        boundsBehavior: Flickable.DragOverBounds
        clip: true

        Column {
            id: column
            x: 20
            y: 8
            width: flick.width - 40
            spacing: 14

            NameMatchRule {
                width: parent.width
            }
            RequiredTextCard {
                width: parent.width
                text: form.requiredText
                copyAction: function() { form.copyRequiredText() }
            }
            ChallengeEmptyState {
                objectName: "challenge-no-vesk"
                visible: !form.hasEligibleVesk
                width: parent.width
                icon: "account_tree"
                title: "Нет доступного веска"
                message: "Создайте веск VESK или получите права управления."
            }
            Column {
                visible: form.hasEligibleVesk
                width: parent.width
                spacing: 14

                ChallengeChoiceField {
                    objectName: "challenge-vesk-select"
                    width: parent.width
                    label: "Веск VESK, который получит галочку"
                    icon: "account_tree"
                    items: form.vesks
                    value: form.selectedVeskId
                    errorText: form.veskError
                    enabled: !form.submitting
                    onChosen: function(value) { form.selectVesk(value) }
                }
                ChallengeChoiceField {
                    objectName: "challenge-platform-select"
                    width: parent.width
                    label: "Площадка материала"
                    icon: "public"
                    items: form.platforms
                    value: form.selectedPlatformId
                    enabled: !form.submitting
                    onChosen: function(value) { form.selectPlatform(value) }
                }
                TolvaneText {
                    objectName: "challenge-platform-line"
                    width: parent.width
                    text: form.platformLine
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 13, 400, 1.35)
                }
                BadgeAssetCard {
                    visible: form.badgeRequired
                    width: parent.width
                    url: form.badgeAssetUrl
                    downloadAction: function() { form.downloadBadge() }
                }
                ChallengeTextField {
                    objectName: "challenge-external-channel-name"
                    width: parent.width
                    label: "Название аккаунта, канала или сообщества"
                    icon: "badge"
                    text: form.externalChannelName
                    errorText: form.nameError
                    enabled: !form.submitting
                    onEdited: function(text) { form.externalChannelName = text }
                }
                ChallengeTextField {
                    objectName: "challenge-metric-claimed"
                    width: parent.width
                    label: "Подписчики аккаунта или канала"
                    icon: "people"
                    text: form.metricClaimed
                    errorText: form.metricError
                    enabled: !form.submitting
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: RegularExpressionValidator { regularExpression: /[0-9]*/ }
                    onEdited: function(text) { form.metricClaimed = text }
                }
                ChallengeTextField {
                    objectName: "challenge-material-url"
                    width: parent.width
                    label: "URL конкретного материала"
                    icon: "link"
                    hint: form.materialHint
                    text: form.materialUrl
                    errorText: form.materialError
                    enabled: !form.submitting
                    inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                    onEdited: function(text) { form.materialUrl = text }
                }
                ConfirmTile {
                    objectName: "challenge-name-confirmation"
                    width: parent.width
                    value: form.nameConfirmed
                    label: form.nameConfirmationLabel
                    changeAction: form.submitting ? null : function(on) { form.nameConfirmed = on }
                }
                ConfirmTile {
                    objectName: "challenge-required-text-confirmation"
                    width: parent.width
                    value: form.requiredTextConfirmed
                    label: "В материале дословно размещён утверждённый текст"
                    changeAction: form.submitting ? null : function(on) { form.requiredTextConfirmed = on }
                }
                ConfirmTile {
                    objectName: "challenge-link-confirmation"
                    width: parent.width
                    value: form.linkConfirmed
                    label: form.linkConfirmationLabel
                    changeAction: form.submitting ? null : function(on) { form.linkConfirmed = on }
                }
                TolvaneText {
                    objectName: "challenge-submission-error"
                    visible: form.error !== ""
                    width: parent.width
                    text: form.error
                    textStyle: TolvaneTheme.textScale.style("#FF4E3D", 14, 600, 1.35)
                }
                AccentButton {
                    objectName: "challenge-submit"
                    width: parent.width
                    icon: "task_alt"
                    label: form.submitLabel
                    action: form.submitEnabled ? function() { form.submit() } : null
                }
                TolvaneText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Проверка выполняется вручную. Статус и причина решения появятся в этом челлендже."
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 400, 1.35)
                }
            }
        }
    }
}
