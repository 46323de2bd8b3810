import QtQuick
import Vesk.Ui

// People for what the host's field holds: chat partners, local matches at
// once, the service's search after a pause.
Item {
    id: suggestions

    property string query
    property bool selectable: true
    property var excluded: []
    signal selected(var person)

    implicitHeight: state.hasPeople ? state.listHeight + 12 : 0
    visible: state.hasPeople

    InterlocutorSuggestionsState {
        id: state
        query: suggestions.query
        selectable: suggestions.selectable
        excluded: suggestions.excluded
        onSelected: person => suggestions.selected(person)
    }

    UserSelectionList {
        objectName: "user-selection-list"
        y: 12
        width: parent.width
        model: state.people
        listHeight: state.listHeight
        selectable: state.selectable
        onChosen: index => state.choose(index)
    }
}
