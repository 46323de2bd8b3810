import QtQuick
import QtQuick.Layouts
import Vesk.Ui
import Vesk.Legal

// The one-line notice of the publishing forms: the text, then a link to
// the rules it names.
RowLayout {
    id: notice

    property string text
    property var slugs: []
    property QtObject navigator: null

    spacing: 4

    TolvaneText {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
        text: notice.text
        textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 400, 1.3)
    }
    LegalDocumentsLink {
        Layout.alignment: Qt.AlignVCenter
        slugs: notice.slugs
        label: "условия и правила"
        navigator: notice.navigator
    }
}
