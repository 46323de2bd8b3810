import QtQuick
import Vesk.Ui

// Photo or file: the choice closes the sheet with "photo" or "file".
GlassPanel {
    id: sheet

    property var route

    objectName: "support-attachment-choice"
    radius: 26
    implicitHeight: rows.implicitHeight + 24

    Column {
        id: rows
        x: 12
        y: 12
        width: parent.width - 24
        TolvaneListTile {
            objectName: "support-attachment-photo"
            width: parent.width
            iconName: "image_rounded"
            text: "Фото или скриншот"
            onClicked: if (sheet.route) sheet.route.close("photo")
        }
        TolvaneListTile {
            objectName: "support-attachment-file"
            width: parent.width
            iconName: "description_rounded"
            text: "Файл PDF или TXT"
            onClicked: if (sheet.route) sheet.route.close("file")
        }
    }
}
