import QtQuick
import Vesk.Ui

// The poll card in its two sizes, open and closed, for the screenshots.
Rectangle {
    id: page

    property var openPoll
    property var closedPoll
    property var multiplePoll
    property var closedMultiplePoll

    anchors.fill: parent
    color: TolvaneTheme.bg

    Binding {
        target: TolvaneTheme
        property: "windowWidth"
        value: page.width
    }

    Grid {
        x: 24
        y: 24
        columns: 2
        spacing: 24

        PostPollCard { width: 440; poll: page.openPoll }
        PostPollCard { width: 440; poll: page.closedPoll }
        PostPollCard { width: 360; compact: true; poll: page.multiplePoll }
        PostPollCard { width: 360; compact: true; poll: page.closedMultiplePoll }
    }
}
