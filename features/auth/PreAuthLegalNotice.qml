import QtQuick
import Vesk.Ui
import Vesk.Auth
import Vesk.Legal

// The terms box under the e-mail form: until it is ticked, neither a code
// is sent nor the code form opened.
Row {
    id: notice

    property bool accepted: false
    property QtObject navigator: null

    signal toggled(bool accepted)

    spacing: 10

    TolvaneCheckBox {
        objectName: "pre-auth-legal-acceptance"
        padding: 0
        checked: notice.accepted
        Accessible.name: "Принимаю условия и правила"
        onToggled: notice.toggled(checked === true)
    }
    Column {
        TolvaneText {
            text: "Принимаю условия и правила"
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 13, 600, 1.3)
        }
        LegalDocumentsLink {
            objectName: "pre-auth-legal-link"
            label: "Условия и правила"
            slugs: ["terms-of-use", "community-rules"]
            navigator: notice.navigator
        }
    }
}
