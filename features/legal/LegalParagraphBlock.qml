import QtQuick
import Vesk.Ui
import Vesk.Legal

LegalInlineText {
    property var block

    source: block.text
    pixelSize: block.pixelSize
    lineHeightFactor: block.lineHeight
}
