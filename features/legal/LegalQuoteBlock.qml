import QtQuick
import Vesk.Ui
import Vesk.Legal

// Full width, an accent bar on the left over a light accent wash.
Rectangle {
    id: quote

    property var block

    signal linkTap(string target)

    implicitHeight: text.implicitHeight + 20
    color: Qt.alpha(TolvaneTheme.accent, 0.07)

    Rectangle {
        width: 3
        height: parent.height
        color: TolvaneTheme.accent
    }

    LegalInlinePieces {
        id: text
        x: 15
        y: 10
        width: quote.width - 27
        source: quote.block.pieces
        wrapAnywhere: quote.block.wrapAnywhere
        pixelSize: quote.block.pixelSize
        lineHeightFactor: quote.block.lineHeight
        italic: true
        onLinkTap: (target) => quote.linkTap(target)
    }
}
