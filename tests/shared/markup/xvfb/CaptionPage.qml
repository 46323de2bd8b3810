import QtQuick
import Vesk.Ui

// One caption with every element: cut, measured with the inline ellipsis
// and with the label beside it, and expanded, on the theme's page.
Rectangle {
    width: 460
    height: 900
    color: TolvaneTheme.bg

    readonly property string caption: "**Новый выпуск** на vesk.ru: _эфир_ и ~~старый~~ новый `промокод`.\n"
        + "> Цитата с `кодом` и https://vesk.ru/live/42\n"
        + ">! спойлер открыт !<\n"
        + "• пункт со [ссылкой](https://пример.рф/путь) и @support_team"

    Column {
        x: 20; y: 20
        width: 420
        spacing: 24

        ExpandableDescription {
            objectName: "cut"
            width: parent.width
            formatted: true
            maxCharacters: 90
            maxWords: 40
            text: parent.parent.caption
        }
        ExpandableDescription {
            objectName: "measured"
            width: parent.width
            formatted: true
            clampLines: true
            maxLines: 2
            moreLabel: "…"
            authorName: "vesk_news"
            authorWithAt: true
            text: parent.parent.caption
        }
        ExpandableDescription {
            objectName: "measured-label"
            width: parent.width
            formatted: true
            clampLines: true
            maxLines: 1
            text: parent.parent.caption
        }
        ExpandableDescription {
            objectName: "expanded"
            width: parent.width
            formatted: true
            maxCharacters: 90
            maxWords: 40
            title: "Заголовок публикации"
            text: parent.parent.caption
            Component.onCompleted: description.setExpanded(true)
        }
    }
}
