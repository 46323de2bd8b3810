import QtQuick
import Vesk.Ui
import Vesk.Legal

// One block's inline legal markup in a read-only, selectable TextEdit: the
// runs are written by C++ (never parsed as HTML); only links that may be
// opened are anchors, and a tap on one reports its target.
TextEdit {
    id: body

    property string source
    property int pixelSize: 16
    property int weight: 400
    property real lineHeightFactor: 1.55
    property bool italic: false
    property color textColor: TolvaneTheme.ink
    // Set for text with very long unbroken runs (see the body state).
    property bool wrapAnywhere: false

    signal linkTap(string target)

    readOnly: true
    selectByMouse: true
    persistentSelection: false
    activeFocusOnPress: true
    textFormat: TextEdit.PlainText
    wrapMode: wrapAnywhere ? TextEdit.WrapAnywhere : TextEdit.Wrap
    color: textColor
    selectionColor: Qt.alpha(TolvaneTheme.accent, 0.3)
    selectedTextColor: TolvaneTheme.ink
    font.pixelSize: pixelSize
    font.weight: weight
    font.italic: italic

    onLinkActivated: (link) => inline.activate(link)

    LegalInlineTextState {
        id: inline
        textDocument: body.textDocument
        text: body.source
        pixelSize: body.pixelSize
        weight: body.weight
        lineHeight: body.lineHeightFactor
        italic: body.italic
        color: body.textColor
        accent: TolvaneTheme.accent
        muted: TolvaneTheme.muted
        codeBackground: Qt.alpha(TolvaneTheme.line, 0.55)
        fontFamily: body.font.family
        onLinkTap: (target) => body.linkTap(target)
    }

    HoverHandler {
        cursorShape: body.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }

    TolvaneToolTip {
        text: inline.hoverText(body.hoveredLink)
        visible: body.hoveredLink !== "" && text !== ""
        delay: 300
    }
}
