import QtQuick
import Vesk.Ui
import Vesk.Legal

// A compact underlined text button that opens the legal centre for its
// slugs; disabled, it cannot be pressed.
TolvanePressable {
    id: link

    property var slugs: []
    property var documents: undefined
    property string label
    readonly property alias linkState: linkState
    property QtObject navigator: null

    objectName: "legal-documents-link"
    implicitWidth: caption.implicitWidth
    implicitHeight: Math.max(36, caption.implicitHeight)
    Accessible.role: Accessible.Link
    accessibleName: label
    action: function() { linkState.open(link.slugs, link.documents) }

    LegalDocumentsLinkState {
        id: linkState
        navigator: link.navigator
    }

    TolvaneText {
        id: caption
        anchors.verticalCenter: parent.verticalCenter
        text: link.label
        font.underline: true
        textStyle: TolvaneTheme.textScale.style(link.enabled ? TolvaneTheme.accent : TolvaneTheme.data.disabledColor,
                                                14, 600, 1.3)
    }
}
