#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace vesk {

class PreferencesStore;

enum class AppThemePreference : std::uint8_t { System, Light, Dark };

// Stored as its name: "system", "light", "dark".
[[nodiscard]] QString appThemePreferenceName(AppThemePreference preference);
// Trimmed and lower-cased "light" or "dark"; anything else is System.
[[nodiscard]] AppThemePreference appThemePreferenceFromStorage(const std::optional<QString>& stored);

// The device-wide look of the application; it survives logout.
struct AppAppearancePreferences {
    AppThemePreference themePreference = AppThemePreference::System;
    bool themeChoiceCompleted = false;
    bool largeText = false;
    bool reduceMotion = false;

    // The four preferences, with these defaults where they are absent.
    [[nodiscard]] static AppAppearancePreferences fromPreferences(const PreferencesStore& preferences);

    friend bool operator==(const AppAppearancePreferences&, const AppAppearancePreferences&) = default;
};

namespace appearance_keys {
inline constexpr QStringView kThemePreference = u"vesk_theme_preference_v1";
inline constexpr QStringView kThemeChoiceCompleted = u"vesk_theme_choice_completed_v1";
inline constexpr QStringView kLargeText = u"vesk_accessibility_large_text_v1";
inline constexpr QStringView kReduceMotion = u"vesk_accessibility_reduce_motion_v1";
} // namespace appearance_keys

} // namespace vesk
