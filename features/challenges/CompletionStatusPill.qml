import QtQuick

// The done pill of an approved completion.
StatusPill {
    label: "Выполнено"
    tone: "done"
}
