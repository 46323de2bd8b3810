import QtQuick
import Vesk.Ui

// Text in one of the theme's styles. Plain text always: what comes from the
// service or other people is never read as markup.
Text {
    id: label
    property var textStyle: TolvaneTheme.data.bodyMedium

    textFormat: Text.PlainText
    color: textStyle.color
    font.pixelSize: Math.round(textStyle.pixelSize)
    font.weight: textStyle.weight
    font.letterSpacing: textStyle.letterSpacing
    lineHeightMode: Text.FixedHeight
    lineHeight: textStyle.lineHeightPixels > 0 ? textStyle.lineHeightPixels : Math.ceil(fontMetrics.height)
    wrapMode: Text.Wrap

    FontMetrics {
        id: fontMetrics
        font: label.font
    }
}
