import QtQuick
import Vesk.Ui

// The kit's one way to show formatted text: publication markup laid into a
// read-only TextEdit by C++ (never parsed as HTML). Links show the pointing
// hand and their target as a tooltip; taps report the target.
TextEdit {
    id: body

    property alias markup: markupState
    property alias source: markupState.text
    property alias formatted: markupState.formatted
    property alias mentions: markupState.mentions
    property var textStyle: TolvaneTheme.data.bodyMedium
    // Without a tap a link is drawn as one but does nothing.
    property bool linksTappable: true
    property bool mentionsTappable: true

    signal linkTap(string target)
    signal mentionTap(var target)

    readOnly: true
    selectByMouse: false
    activeFocusOnPress: false
    textFormat: TextEdit.PlainText
    wrapMode: TextEdit.Wrap
    color: textStyle.color
    font.pixelSize: Math.round(textStyle.pixelSize)

    onLinkActivated: (link) => markupState.activate(link)

    MarkupTextState {
        id: markupState
        textDocument: body.textDocument
        linkTaps: body.linksTappable
        mentionTaps: body.mentionsTappable
        color: body.textStyle.color
        accent: TolvaneTheme.accent
        codeBackground: TolvaneTheme.surfaceSoft
        fontFamily: body.font.family
        pixelSize: Math.round(body.textStyle.pixelSize)
        weight: body.textStyle.weight
        horizontalAlignment: body.horizontalAlignment
        onLinkTap: (target) => body.linkTap(target)
        onMentionTap: (target) => body.mentionTap(target)
    }

    HoverHandler {
        objectName: "markup-link-hover"
        cursorShape: body.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    TolvaneToolTip {
        objectName: "markup-link-tooltip"
        text: markupState.hoverText(body.hoveredLink)
        visible: body.hoveredLink !== "" && text !== ""
        delay: 300
    }
}
