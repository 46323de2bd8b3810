import QtQuick
import Vesk.Ui
import Vesk.Legal

LegalInlinePieces {
    property var block

    source: block.pieces
    wrapAnywhere: block.wrapAnywhere
    pixelSize: block.pixelSize
    lineHeightFactor: block.lineHeight
}
