#include "app/gates/theme_choice_options.h"

#include "app/gates/gate_keys.h"

namespace vesk {

QVariantMap ThemeChoiceTile::toVariant() const
{
    return {
        {QStringLiteral("optionKey"), optionKey},
        {QStringLiteral("objectName"), gate_keys::themeChoiceOption(optionKey)},
        {QStringLiteral("preference"), appThemePreferenceName(preference)},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), subtitle},
    };
}

const QList<ThemeChoiceTile>& themeChoiceTiles()
{
    static const QList<ThemeChoiceTile> tiles{
        {QStringLiteral("system-option"), AppThemePreference::System, QStringLiteral("brightness_auto"),
         QStringLiteral("Как на устройстве"), QStringLiteral("Автоматически вместе с системой")},
        {QStringLiteral("light"), AppThemePreference::Light, QStringLiteral("light_mode"), QStringLiteral("Светлая"),
         QStringLiteral("Светлый фон и тёмный текст")},
        {QStringLiteral("dark"), AppThemePreference::Dark, QStringLiteral("dark_mode"), QStringLiteral("Тёмная"),
         QStringLiteral("Комфортно при слабом освещении")},
    };
    return tiles;
}

QString themeChoiceBannerText(AppThemePreference preference)
{
    switch (preference) {
    case AppThemePreference::Light:
        return QStringLiteral("Тема: светлая");
    case AppThemePreference::Dark:
        return QStringLiteral("Тема: тёмная");
    case AppThemePreference::System:
        break;
    }
    return QStringLiteral("Тема: как на устройстве");
}

std::optional<AppThemePreference> themeChoiceFromSheetResult(const QVariant& result)
{
    // Strict: appThemePreferenceFromStorage would read anything unknown as
    // "system" and so turn a dismissal into a choice.
    if (result.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const QString name = result.toString();
    for (const ThemeChoiceTile& tile : themeChoiceTiles()) {
        if (appThemePreferenceName(tile.preference) == name) {
            return tile.preference;
        }
    }
    return std::nullopt;
}

} // namespace vesk
