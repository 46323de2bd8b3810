import QtQuick
import Vesk.Ui

// A post's poll: the question, the options with their share of the votes,
// and the controls to vote, suggest an option, withdraw the vote and close
// the poll. The host gives the snapshot (`poll`), itself as the operations'
// `host` and the navigator the suggestion dialog opens on; `compact` in
// channel bubbles.
Item {
    id: card

    property var poll
    property QtObject host
    property QtObject navigator
    property bool compact: false
    readonly property alias pollState: cardState
    readonly property real padding: compact ? 12 : 15

    implicitWidth: 360
    implicitHeight: content.implicitHeight + 2 * padding

    PostPollCardState {
        id: cardState
        poll: card.poll
        host: card.host
        navigator: card.navigator
    }

    Rectangle {
        anchors.fill: parent
        radius: card.compact ? 18 : 22
        color: Qt.alpha(TolvaneTheme.accent, 0.09)
        border.width: 1
        border.color: "#E6DCFF"
    }

    Column {
        id: content
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding

        Row {
            width: parent.width
            spacing: 10

            GradientIconTile {
                id: tile
                icon: "poll_rounded"
                size: 40
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                width: parent.width - tile.width - parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                TolvaneText {
                    objectName: "post-poll-question"
                    width: parent.width
                    text: cardState.question
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 16, 700, 1.2)
                }
                TolvaneText {
                    objectName: "post-poll-mode"
                    width: parent.width
                    text: cardState.modeText
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 700)
                }
            }
        }
        Item { width: 1; height: 12 }
        TolvaneText {
            objectName: "post-poll-description"
            visible: cardState.description !== ""
            width: parent.width
            text: cardState.description
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 17, 700, 1.32)
        }
        Item { width: 1; height: 10; visible: cardState.description !== "" }

        Repeater {
            model: cardState.optionCount

            Column {
                required property int index
                width: content.width

                PostPollOption {
                    readonly property var row: cardState.options[parent.index] || ({})
                    objectName: row.objectName || ""
                    width: parent.width
                    text: row.text || ""
                    share: row.share || 0
                    percentText: row.percentText || ""
                    selected: !!row.selected
                    disabled: !!row.disabled
                    icon: row.icon || ""
                    multiple: cardState.multiple
                    onTapped: cardState.tapOption(parent.index)
                }
                Item { width: 1; height: 8 }
            }
        }

        TolvaneButton {
            objectName: "post-poll-vote"
            visible: cardState.voteShown
            width: parent.width
            variant: "filled"
            text: "Голосовать"
            iconName: "how_to_vote_rounded"
            iconSize: 18
            busy: cardState.busy
            enabled: cardState.voteEnabled
            onClicked: cardState.voteSelected()
        }
        Item { width: 1; height: 4; visible: cardState.suggestShown }
        TolvaneButton {
            objectName: "post-poll-suggest"
            visible: cardState.suggestShown
            variant: "text"
            text: "Предложить свой вариант"
            iconName: "add_comment_rounded"
            iconSize: 18
            enabled: !cardState.busy
            onClicked: cardState.suggestOption()
        }
        // Runs 4 apart, buttons 6 apart: each button carries 2 of its gap.
        Flow {
            visible: cardState.revokeShown || cardState.closeShown
            width: parent.width
            spacing: 4

            Item {
                width: revoke.width + 2
                height: revoke.height
                visible: cardState.revokeShown

                TolvaneButton {
                    id: revoke
                    objectName: "post-poll-revoke"
                    variant: "text"
                    text: "Отозвать голос"
                    iconName: "undo_rounded"
                    iconSize: 18
                    enabled: !cardState.busy
                    onClicked: cardState.revokeVote()
                }
            }
            Item {
                width: closer.width + 2
                height: closer.height
                visible: cardState.closeShown

                TolvaneButton {
                    id: closer
                    objectName: "post-poll-close"
                    variant: "text"
                    text: "Завершить"
                    iconName: "stop_circle_outlined"
                    iconSize: 18
                    enabled: !cardState.busy
                    onClicked: cardState.closePoll()
                }
            }
        }

        Item {
            width: parent.width
            height: Math.max(total.implicitHeight, visibility.implicitHeight)

            TolvaneText {
                id: total
                objectName: "post-poll-total"
                width: Math.min(implicitWidth, parent.width - visibility.implicitWidth - 8)
                text: cardState.totalText
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 600)
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
            }
            TolvaneText {
                id: visibility
                objectName: "post-poll-visibility"
                anchors.right: parent.right
                text: cardState.visibilityText
                textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 600)
                wrapMode: Text.NoWrap
            }
        }
    }
}
