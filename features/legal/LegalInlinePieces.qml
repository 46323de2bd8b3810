import QtQuick
import Vesk.Ui
import Vesk.Legal

// A block's inline text as consecutive pieces (one for all but very long
// texts), drawn one under the other.
Column {
    id: pieces

    property var source: []
    property int pixelSize: 16
    property int weight: 400
    property real lineHeightFactor: 1.55
    property bool italic: false
    property bool wrapAnywhere: false

    signal linkTap(string target)

    Repeater {
        model: pieces.source
        delegate: LegalInlineText {
            required property var modelData
            width: pieces.width
            source: modelData
            pixelSize: pieces.pixelSize
            weight: pieces.weight
            lineHeightFactor: pieces.lineHeightFactor
            italic: pieces.italic
            wrapAnywhere: pieces.wrapAnywhere
            onLinkTap: (target) => pieces.linkTap(target)
        }
    }
}
