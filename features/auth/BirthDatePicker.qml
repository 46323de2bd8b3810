import QtQuick
import QtQuick.Controls
import Vesk.Ui
import Vesk.Auth

// The birth-date dialog: a month page with month steps and a year list,
// only days inside the range selectable; "Выбрать" closes with the day,
// "Отмена" with nothing.
Item {
    id: picker

    property var route
    property date firstDate
    property date lastDate
    property date initialDate
    property bool choosingYear: false
    readonly property alias pickerState: days

    objectName: "registration-birthday-picker"
    implicitWidth: 360
    implicitHeight: content.implicitHeight + 32

    function close(result) {
        if (picker.route)
            picker.route.close(result)
    }

    BirthDatePickerState {
        id: days
        firstDate: picker.firstDate
        lastDate: picker.lastDate
        Component.onCompleted: selectedDate = picker.initialDate
    }

    Column {
        id: content
        x: 16
        y: 16
        width: picker.width - 32
        spacing: 10

        TolvaneText {
            text: "Дата рождения"
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 13, 600)
        }
        TolvaneText {
            objectName: "birthday-picker-selected"
            text: days.selectedText
            textStyle: TolvaneTheme.textScale.style(TolvaneTheme.ink, 24, 700)
        }
        Row {
            width: content.width
            TolvaneButton {
                objectName: "birthday-picker-year"
                variant: "text"
                text: days.monthTitle
                iconName: picker.choosingYear ? "arrow_drop_up_rounded" : "arrow_drop_down_rounded"
                onClicked: picker.choosingYear = !picker.choosingYear
            }
            Item { width: content.width - 260; height: 1 }
            TolvaneIconButton {
                objectName: "birthday-picker-previous"
                visible: !picker.choosingYear
                iconName: "chevron_left_rounded"
                text: "Предыдущий месяц"
                enabled: days.canShowPreviousMonth
                onClicked: days.showPreviousMonth()
            }
            TolvaneIconButton {
                objectName: "birthday-picker-next"
                visible: !picker.choosingYear
                iconName: "chevron_right_rounded"
                text: "Следующий месяц"
                enabled: days.canShowNextMonth
                onClicked: days.showNextMonth()
            }
        }

        ListView {
            objectName: "birthday-picker-years"
            visible: picker.choosingYear
            width: content.width
            height: 264
            clip: true
            model: days.years
            delegate: TolvaneButton {
                required property var modelData
                objectName: "birthday-picker-year-" + modelData
                width: ListView.view.width
                variant: modelData === days.year ? "filled" : "text"
                text: String(modelData)
                onClicked: {
                    days.showYear(modelData)
                    picker.choosingYear = false
                }
            }
        }

        Column {
            visible: !picker.choosingYear
            width: content.width

            DayOfWeekRow {
                width: parent.width
                locale: Qt.locale("ru_RU")
                delegate: TolvaneText {
                    required property string shortName
                    horizontalAlignment: Text.AlignHCenter
                    text: shortName
                    textStyle: TolvaneTheme.textScale.style(TolvaneTheme.muted, 12, 600)
                }
            }
            MonthGrid {
                id: grid
                objectName: "birthday-picker-grid"
                width: parent.width
                height: 240
                month: days.month
                year: days.year
                locale: Qt.locale("ru_RU")
                delegate: Rectangle {
                    required property var model
                    readonly property bool selectable: model.month === grid.month && picker.pickerState.isSelectable(model.date)
                    readonly property bool selected: picker.pickerState.selectedDate.getTime() === model.date.getTime()
                    objectName: "birthday-picker-day-" + model.day
                    radius: width / 2
                    color: selected && model.month === grid.month ? TolvaneTheme.accent : "transparent"
                    TolvaneText {
                        anchors.centerIn: parent
                        text: model.day
                        textStyle: TolvaneTheme.textScale.style(parent.selected && model.month === grid.month ? "#FFFFFF"
                                                                : parent.selectable ? TolvaneTheme.ink : TolvaneTheme.mutedSoft,
                                                                14, 600)
                    }
                    TapHandler {
                        enabled: parent.selectable
                        onTapped: picker.pickerState.choose(parent.model.date)
                    }
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            TolvaneButton {
                objectName: "birthday-picker-cancel"
                variant: "text"
                text: "Отмена"
                onClicked: picker.close(undefined)
            }
            TolvaneButton {
                objectName: "birthday-picker-choose"
                variant: "text"
                text: "Выбрать"
                enabled: !isNaN(days.selectedDate.getTime())
                onClicked: picker.close(days.selectedDate)
            }
        }
    }
}
