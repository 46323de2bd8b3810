import QtQuick
import Vesk.Ui
import Vesk.Challenges

// One challenge: rules, approved text, platforms, reward, the status of
// every submission and completion, and the way into the form.
AppScaffold {
    id: screen

    property var values
    property var route
    property QtObject navigator: null
    readonly property alias detailState: detail

    objectName: "challenge-detail-screen"
    title: ""
    Component.onCompleted: title = "Челлендж"
    leading: Component {
        SoftIconButton {
            objectName: "challenge-detail-back"
            icon: "arrow_back_rounded"
            tooltip: "Назад"
            action: function() { if (screen.route) screen.route.close(undefined) }
        }
    }

    ChallengeDetailScreenState {
        id: detail
        values: screen.values
        navigator: screen.navigator
    }

    Flickable {
        id: flick
        objectName: "challenge-detail"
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

            ChallengeHero {
                width: parent.width
                hero: detail.hero
            }
            MissionChecklist {
                width: parent.width
                checklist: detail.checklist
            }
            NameMatchRule {
                width: parent.width
            }
            RequiredTextCard {
                width: parent.width
                text: detail.requiredText
                copyAction: function() { detail.copyRequiredText() }
            }
            TolvaneText {
                width: parent.width
                text: "Выберите одну площадку"
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 20, 700, 1.3)
            }
            Repeater {
                model: detail.platforms
                delegate: PlatformRuleCard {
                    required property var modelData
                    width: column.width
                    platform: modelData
                    badgeAssetUrl: detail.badgeAssetUrl
                    downloadAction: function() { detail.downloadBadge() }
                }
            }
            RewardCard {
                width: parent.width
                received: detail.rewardReceived
            }
            Repeater {
                model: detail.completionCards
                delegate: CompletionStatusCard {
                    required property var modelData
                    width: column.width
                    card: modelData
                }
            }
            Repeater {
                model: detail.submissionCards
                delegate: SubmissionStatusCard {
                    required property var modelData
                    width: column.width
                    card: modelData
                }
            }
            AccentButton {
                objectName: "challenge-open-submission"
                visible: detail.canOpenSubmission
                width: parent.width
                icon: "arrow_forward"
                label: detail.submitLabel
                action: function() { detail.submit() }
            }
        }
    }
}
