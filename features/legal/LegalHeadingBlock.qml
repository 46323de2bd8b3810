import QtQuick
import Vesk.Ui
import Vesk.Legal

LegalInlineText {
    property var block

    source: block.text
    wrapAnywhere: block.wrapAnywhere
    pixelSize: block.pixelSize
    weight: block.weight
    lineHeightFactor: block.lineHeight
    Accessible.role: Accessible.Heading
}
