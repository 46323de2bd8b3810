import QtQuick
import Vesk.Ui
import Vesk.Legal

LegalInlineText {
    property var block

    source: block.text
    wrapAnywhere: block.wrapAnywhere
    pixelSize: block.pixelSize
    lineHeightFactor: block.lineHeight
}
