import QtQuick
import Vesk.Ui

// The title of a page section in the large title style, marked as a header.
Item {
    id: header

    property string title

    implicitWidth: caption.implicitWidth + 40
    implicitHeight: caption.implicitHeight + 28

    TolvaneText {
        id: caption
        x: 20
        y: 18
        width: Math.max(0, header.width - 40)
        text: header.title
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, TolvaneTheme.data.titleLarge.fontSize, 700,
                                                TolvaneTheme.data.titleLarge.lineHeight,
                                                TolvaneTheme.data.titleLarge.letterSpacing)
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
