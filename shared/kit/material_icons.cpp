#include "shared/kit/material_icons.h"

#include <QFontDatabase>
#include <QStringList>

#include <algorithm>
#include <array>

namespace vesk {
namespace {

constexpr std::array<QStringView, 3> kStyleSuffixes{u"_rounded", u"_outlined", u"_sharp"};

std::optional<char32_t> findExact(QStringView name) noexcept
{
    const std::span<const MaterialIcon> table = materialIconTable();
    const auto it = std::lower_bound(table.begin(), table.end(), name, [](const MaterialIcon& icon, QStringView key) {
        return QStringView(icon.name) < key;
    });
    if (it != table.end() && QStringView(it->name) == name) {
        return it->codePoint;
    }
    return std::nullopt;
}

struct LabelRow {
    QStringView icon;
    QStringView label;
};

constexpr LabelRow kLabels[] = {
    {u"arrow_back_rounded", u"Назад"},
    {u"arrow_back_ios_new_rounded", u"Назад"},
    {u"close_rounded", u"Закрыть"},
    {u"search_rounded", u"Поиск"},
    {u"search", u"Поиск"},
    {u"keyboard_control_rounded", u"Ещё"},
    {u"more_vert_rounded", u"Ещё"},
    {u"keyboard_control", u"Ещё"},
    {kShareIconName, u"Поделиться"},
    {u"bookmark_rounded", u"Сохранить"},
    {u"bookmark_border_rounded", u"Сохранить"},
    {u"delete_rounded", u"Удалить"},
    {u"delete_outline_rounded", u"Удалить"},
    {u"edit_rounded", u"Редактировать"},
    {u"edit_outlined", u"Редактировать"},
    {u"add_rounded", u"Добавить"},
    {u"add", u"Добавить"},
    {u"refresh_rounded", u"Обновить"},
    {u"refresh", u"Обновить"},
    {u"settings_rounded", u"Настройки"},
    {u"settings_outlined", u"Настройки"},
    {u"favorite_rounded", u"Нравится"},
    {u"favorite_border_rounded", u"Нравится"},
    {u"thumb_up_rounded", u"Нравится"},
    {u"thumb_up_outlined", u"Нравится"},
    {u"chat_bubble_rounded", u"Комментарии"},
    {u"chat_bubble_outline_rounded", u"Комментарии"},
    {u"comment_rounded", u"Комментарии"},
    {u"comment_outlined", u"Комментарии"},
    {u"visibility_rounded", u"Просмотры"},
    {u"visibility_outlined", u"Просмотры"},
    {u"notifications_rounded", u"Уведомления"},
    {u"notifications_none_rounded", u"Уведомления"},
    {u"volume_up_rounded", u"Звук"},
    {u"volume_off_rounded", u"Звук"},
    {u"play_arrow_rounded", u"Воспроизвести"},
    {u"pause_rounded", u"Пауза"},
    {u"download_rounded", u"Скачать"},
    {u"download_outlined", u"Скачать"},
    {u"content_copy_rounded", u"Копировать"},
};

QString registerFont()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/Vesk/Ui/fonts/MaterialIcons-Regular.ttf"));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qWarning("The bundled Material icon font could not be loaded; icons stay empty");
        return {};
    }
    return families.first();
}

} // namespace

std::optional<char32_t> materialIconCodePoint(QStringView name) noexcept
{
    if (name.isEmpty()) {
        return std::nullopt;
    }
    if (const auto exact = findExact(name)) {
        return exact;
    }
    for (QStringView suffix : kStyleSuffixes) {
        if (name.size() > suffix.size() && name.endsWith(suffix)) {
            return findExact(name.chopped(suffix.size()));
        }
    }
    return std::nullopt;
}

bool isKnownIcon(QStringView name) noexcept
{
    return name == kShareIconName || materialIconCodePoint(name).has_value();
}

QString materialIconFontFamily()
{
    // Registered once for the process: the font database is process-wide.
    static const QString family = registerFont();
    return family;
}

QString iconSemanticLabel(QStringView icon)
{
    for (const LabelRow& row : kLabels) {
        if (row.icon == icon) {
            return row.label.toString();
        }
    }
    return QStringLiteral("Действие");
}

} // namespace vesk
