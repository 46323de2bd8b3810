import QtQuick
import QtQuick.Dialogs

// The system file-open dialog (GTK or the desktop portal when present, else
// Qt's own) for one file.
FileDialog {
    fileMode: FileDialog.OpenFile
    title: "Выберите файл"
}
