import QtQuick
import Vesk.Ui
import Vesk.Legal

LegalInlinePieces {
    property var block

    source: block.pieces
    wrapAnywhere: block.wrapAnywhere
    pixelSize: block.pixelSize
    weight: block.weight
    lineHeightFactor: block.lineHeight
    Accessible.role: Accessible.Heading
}
