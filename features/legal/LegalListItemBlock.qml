import QtQuick
import Vesk.Ui
import Vesk.Legal

// A marker column 30 pixels wide, then the item's text, tops aligned.
Item {
    id: item

    property var block

    signal linkTap(string target)

    implicitHeight: Math.max(marker.implicitHeight, text.implicitHeight)

    TolvaneText {
        id: marker
        objectName: "legal-list-marker"
        width: 30
        text: item.block.marker
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 16, 700, 1.55)
    }

    LegalInlinePieces {
        id: text
        x: 30
        width: item.width - 30
        source: item.block.pieces
        wrapAnywhere: item.block.wrapAnywhere
        pixelSize: item.block.pixelSize
        lineHeightFactor: item.block.lineHeight
        onLinkTap: (target) => item.linkTap(target)
    }
}
