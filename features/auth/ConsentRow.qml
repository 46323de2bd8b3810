import QtQuick
import Vesk.Ui
import Vesk.Auth
import Vesk.Legal

// One consent of the profile form: the box, its title and the link to the
// documents it covers.
Row {
    id: row

    property bool checked: false
    property string title
    property string linkLabel
    property var documents
    property QtObject navigator: null

    signal toggled(bool checked)

    spacing: 10

    TolvaneCheckBox {
        objectName: row.objectName ? row.objectName + "-box" : ""
        padding: 0
        checked: row.checked
        enabled: row.enabled
        Accessible.name: row.title
        onToggled: row.toggled(checked === true)
    }
    Column {
        width: row.width - 40
        TolvaneText {
            width: parent.width
            wrapMode: Text.Wrap
            text: row.title
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 14, 600, 1.3)
        }
        LegalDocumentsLink {
            objectName: row.objectName ? row.objectName + "-link" : ""
            label: row.linkLabel
            slugs: []
            documents: row.documents
            navigator: row.navigator
            enabled: row.enabled
        }
    }
}
