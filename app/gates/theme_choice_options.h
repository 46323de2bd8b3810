#pragma once

#include "core/state/app_appearance_preferences.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace vesk {

// One option of the appearance sheet: a card with the icon, the title over
// the subtitle and a chevron; a tap closes the sheet with the preference.
struct ThemeChoiceTile {
    QString optionKey;
    AppThemePreference preference;
    // A TolvaneIcon name.
    QString icon;
    QString title;
    QString subtitle;

    // For QML: optionKey, objectName, preference (its stored name), icon,
    // title, subtitle.
    [[nodiscard]] QVariantMap toVariant() const;
};

// The options in the order shown: system, light, dark.
[[nodiscard]] const QList<ThemeChoiceTile>& themeChoiceTiles();

// "Тема: как на устройстве", "Тема: светлая", "Тема: тёмная".
[[nodiscard]] QString themeChoiceBannerText(AppThemePreference preference);

// What the sheet closed with: a preference's stored name, or nothing for
// any other value (no value, a tap outside, the back key).
[[nodiscard]] std::optional<AppThemePreference> themeChoiceFromSheetResult(const QVariant& result);

} // namespace vesk
