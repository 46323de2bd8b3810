import QtQuick
import Vesk.Ui

// Every kit control of the page frame, enabled and disabled, for the
// screenshots in both palettes.
AppScaffold {
    id: page

    readonly property var noop: () => {}

    objectName: "kit-sample"
    anchors.fill: parent
    title: "Элементы интерфейса"
    leading: SoftIconButton { icon: "arrow_back_rounded"; action: page.noop }
    trailing: SoftIconButton { icon: "more_vert_rounded"; action: page.noop }

    Binding {
        target: TolvaneTheme
        property: "windowWidth"
        value: page.width
    }

    Row {
        x: page.headerPadding.left
        width: parent.width - 2 * x
        spacing: 24

        Column {
            id: left
            width: (parent.width - parent.spacing) / 2
            spacing: 14

            SectionHeader { width: parent.width; title: "Кнопки" }
            Flow {
                width: parent.width
                spacing: 10
                AccentButton { label: "Опубликовать"; icon: "send_rounded"; action: page.noop }
                AccentButton { label: "Недоступно"; icon: "send_rounded" }
                AccentButton { label: "Компактная"; icon: "add_rounded"; compact: true; action: page.noop }
                AccentButton { label: ""; icon: "check_rounded"; action: page.noop }
                AccentButton { label: " "; icon: "add_rounded"; compact: true }
            }
            Flow {
                width: parent.width
                spacing: 10
                SoftIconButton { icon: "search_rounded"; action: page.noop }
                SoftIconButton { icon: "notifications_rounded"; selected: true; action: page.noop }
                SoftIconButton { icon: "settings_rounded" }
                SoftIconButton { icon: "tune_rounded"; label: "Фильтры"; action: page.noop }
                SoftIconButton { icon: "tune_rounded"; label: "Выбрано"; selected: true; action: page.noop }
                SoftIconButton { icon: "edit_rounded"; label: "Недоступно" }
            }
            Flow {
                width: parent.width
                spacing: 10
                FeedGlassCircle { size: 44; icon: "favorite_border_rounded"; tooltip: "Нравится"; action: page.noop }
                FeedGlassCircle { size: 44; icon: TolvaneIcons.shareIcon; tooltip: "Поделиться"; action: page.noop }
                FeedGlassCircle { size: 36; icon: "bookmark_border_rounded"; tooltip: "Сохранить"; action: page.noop }
                FeedGlassCircle { size: 36; icon: "more_vert_rounded"; tooltip: "Ещё" }
                AttachmentPaperclipButton { tooltip: "Добавить вложение"; action: page.noop }
                AttachmentPaperclipButton { tooltip: "Добавить вложение" }
                GradientIconTile { icon: "poll_rounded"; size: 40 }
                GradientIconTile { icon: "verified_user_rounded"; size: 52 }
                PreviewOrb { size: 44; color: TolvaneTheme.accent }
                PreviewOrb { size: 44; color: "#E5484D" }
            }
            SectionHeader { width: parent.width; title: "Значки" }
            Flow {
                width: parent.width
                spacing: 12
                Repeater {
                    model: ["arrow_back_rounded", "close_rounded", "search_rounded", "more_vert_rounded",
                        TolvaneIcons.shareIcon, "bookmark_rounded", "delete_outline_rounded", "edit_outlined",
                        "add_rounded", "refresh_rounded", "settings_outlined", "favorite_rounded",
                        "chat_bubble_outline_rounded", "visibility_outlined", "notifications_none_rounded",
                        "volume_up_rounded", "play_arrow_rounded", "pause_rounded", "download_outlined",
                        "content_copy_rounded", "how_to_vote_rounded", "add_comment_rounded", "undo_rounded",
                        "stop_circle_outlined", "home", "travel_explore", "smart_display", "person_outline"]
                    TolvaneIcon { required property string modelData; name: modelData; size: 26 }
                }
            }
            TolvaneText {
                width: parent.width
                text: "Текст поста в ленте: семнадцать пикселей, межстрочный интервал 1,3 и цвет чернил палитры."
                textStyle: TolvaneKit.feedPostTextStyle
            }
            ThinFeedDivider {}
        }

        Column {
            width: (parent.width - parent.spacing) / 2
            spacing: 14

            GlassPanel {
                width: parent.width
                radius: 24
                inset: 18
                Column {
                    width: parent.width
                    spacing: 6
                    TolvaneText { text: "Стеклянная панель"; textStyle: TolvaneTheme.data.titleMedium }
                    TolvaneText {
                        width: parent.width
                        text: "Поверхность палитры; линия стекла только в тёмной теме."
                        textStyle: TolvaneTheme.data.bodySmall
                    }
                }
            }
            FunctionalSection {
                width: parent.width
                icon: "lock_rounded"
                title: "Безопасность"
                subtitle: "Код-пароль, сеансы и устройства"
            }
            FunctionalSection {
                width: parent.width
                icon: "notifications_active_rounded"
                title: "Уведомления"
                subtitle: "Раскрытый раздел"
                initiallyExpanded: true
                Column {
                    width: parent.width
                    spacing: 8
                    FunctionalAction { width: parent.width; icon: "refresh_rounded"; label: "Обновить настройки"; action: page.noop }
                    FunctionalAction { width: parent.width; icon: "delete_outline_rounded"; label: "Без действия" }
                }
            }
            GlassPanel {
                width: parent.width
                radius: 28
                inset: 0
                EmptyState {
                    width: parent.width
                    icon: "inbox_rounded"
                    title: "Здесь пока пусто"
                    message: "Подпишитесь на каналы, и их публикации появятся в ленте."
                    actionLabel: "Найти каналы"
                    action: page.noop
                    secondaryLabel: "Позже"
                    secondaryAction: page.noop
                }
            }
            BackdropFilterPanel {
                width: parent.width
                height: 120
                ListView {
                    anchors.fill: parent
                    model: 3
                    delegate: TolvaneText {
                        required property int index
                        x: 16
                        height: 40
                        verticalAlignment: Text.AlignVCenter
                        text: "Строка списка " + (index + 1)
                    }
                }
            }
        }
    }
}
