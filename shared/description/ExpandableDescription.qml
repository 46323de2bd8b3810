import QtQuick
import QtQuick.Controls
import Vesk.Ui

// A publication text shown collapsed with a control that expands it, or
// whole. Every form comes ready from ExpandableDescriptionState, written
// into the TextEdit's document; this file only places it.
Item {
    id: root

    property alias text: descriptionState.text
    property alias maxCharacters: descriptionState.maxCharacters
    property alias maxWords: descriptionState.maxWords
    property alias moreLabel: descriptionState.moreLabel
    property alias moreSemanticLabel: descriptionState.moreSemanticLabel
    property alias alwaysExpandable: descriptionState.alwaysExpandable
    property alias neverCollapse: descriptionState.neverCollapse
    property alias clampLines: descriptionState.clampLines
    property alias maxLines: descriptionState.maxLines
    property alias authorName: descriptionState.authorName
    property alias authorWithAt: descriptionState.authorWithAt
    property alias authorOnlyWhenCollapsed: descriptionState.authorOnlyWhenCollapsed
    property alias title: descriptionState.title
    property alias revealOnCollapse: descriptionState.revealOnCollapse
    property alias textAlign: descriptionState.textAlign
    property alias formatted: descriptionState.formatted
    property alias mentions: descriptionState.mentions
    property alias description: descriptionState
    // Taps the host handles; without them links are drawn but inert and the
    // expand control expands.
    property bool handlesMoreTap: false
    property bool handlesAuthorTap: false
    property bool handlesLinkTap: true
    property bool handlesMentionTap: true
    property real expandedMaxHeight: -1
    property var textStyle: TolvaneTheme.data.bodyMedium
    readonly property bool expanded: descriptionState.expanded

    signal moreTap()
    signal authorTap()
    signal linkTap(string target)
    signal mentionTap(var target)

    implicitWidth: 320
    implicitHeight: descriptionState.empty ? 0 : scroller.height

    ExpandableDescriptionState {
        id: descriptionState
        textDocument: body.textDocument
        availableWidth: root.width
        moreTaps: root.handlesMoreTap
        authorTaps: root.handlesAuthorTap
        linkTaps: root.handlesLinkTap
        mentionTaps: root.handlesMentionTap
        color: root.textStyle.color.a > 0 ? root.textStyle.color : TolvaneTheme.ink
        mutedColor: TolvaneTheme.muted
        accent: TolvaneTheme.accent
        codeBackground: TolvaneTheme.surfaceSoft
        fontFamily: body.font.family
        pixelSize: Math.round(root.textStyle.pixelSize)
        onMoreTap: root.moreTap()
        onAuthorTap: root.authorTap()
        onLinkTap: (target) => root.linkTap(target)
        onMentionTap: (target) => root.mentionTap(target)
    }

    Flickable {
        id: scroller
        objectName: "expandable-description-scroll"
        width: root.width
        height: root.expanded && root.expandedMaxHeight >= 0
                ? Math.min(root.expandedMaxHeight, row.height) : row.height
        contentHeight: row.height
        interactive: height < row.height
        clip: interactive
        visible: !descriptionState.empty

        Row {
            id: row
            spacing: 5

            TextEdit {
                id: body
                objectName: "expandable-description-text"
                width: descriptionState.textWidth
                readOnly: true
                selectByMouse: false
                activeFocusOnPress: false
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                color: descriptionState.color
                font.pixelSize: Math.round(root.textStyle.pixelSize)
                onLinkActivated: (link) => descriptionState.activate(link)

                HoverHandler {
                    cursorShape: body.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                }

                TolvaneToolTip {
                    objectName: "expandable-description-tooltip"
                    text: descriptionState.hoverText(body.hoveredLink)
                    visible: body.hoveredLink !== "" && text !== ""
                    delay: 300
                }

                // The inline control as an accessibility button over its label.
                Item {
                    objectName: "expandable-description-control"
                    readonly property rect first: descriptionState.controlStart >= 0
                        ? body.positionToRectangle(descriptionState.controlStart) : Qt.rect(0, 0, 0, 0)
                    readonly property rect last: descriptionState.controlEnd >= 0
                        ? body.positionToRectangle(descriptionState.controlEnd) : Qt.rect(0, 0, 0, 0)
                    visible: descriptionState.controlStart >= 0 && body.length > 0
                    x: first.x
                    y: last.y
                    width: Math.max(1, last.x - first.x)
                    height: last.height
                    Accessible.role: Accessible.Button
                    Accessible.name: descriptionState.controlName
                    Accessible.onPressAction: descriptionState.activate(
                        descriptionState.expanded ? "vesk-collapse" : "vesk-more")
                }
            }

            // The measured form's label at the end of the row.
            Text {
                id: sideLabel
                objectName: "expandable-description-more"
                visible: descriptionState.sideLabelVisible
                anchors.bottom: body.bottom
                text: root.moreLabel
                textFormat: Text.PlainText
                color: root.moreLabel === "…" ? descriptionState.color : TolvaneTheme.muted
                font.pixelSize: Math.round(root.textStyle.pixelSize) + (root.moreLabel === "…" ? 3 : 0)
                font.weight: descriptionState.sideLabelWeight
                scale: descriptionState.sideLabelScale
                transformOrigin: Item.BottomRight
                Accessible.role: Accessible.Button
                Accessible.name: root.moreSemanticLabel !== "" ? root.moreSemanticLabel : root.moreLabel
                Accessible.onPressAction: descriptionState.tapMore()

                TapHandler {
                    onTapped: descriptionState.tapMore()
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
    }
}
