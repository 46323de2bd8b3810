#include "core/state/app_appearance_preferences.h"

#include "core/storage/preferences_store.h"

namespace vesk {

QString appThemePreferenceName(AppThemePreference preference)
{
    switch (preference) {
    case AppThemePreference::Light:
        return QStringLiteral("light");
    case AppThemePreference::Dark:
        return QStringLiteral("dark");
    case AppThemePreference::System:
        break;
    }
    return QStringLiteral("system");
}

AppThemePreference appThemePreferenceFromStorage(const std::optional<QString>& stored)
{
    const QString name = stored.value_or(QString()).trimmed().toLower();
    if (name == u"light") {
        return AppThemePreference::Light;
    }
    if (name == u"dark") {
        return AppThemePreference::Dark;
    }
    return AppThemePreference::System;
}

AppAppearancePreferences AppAppearancePreferences::fromPreferences(const PreferencesStore& preferences)
{
    using namespace appearance_keys;
    AppAppearancePreferences result;
    result.themePreference = appThemePreferenceFromStorage(preferences.getString(kThemePreference.toString()));
    result.themeChoiceCompleted = preferences.getBool(kThemeChoiceCompleted.toString()).value_or(false);
    result.largeText = preferences.getBool(kLargeText.toString()).value_or(false);
    result.reduceMotion = preferences.getBool(kReduceMotion.toString()).value_or(false);
    return result;
}

} // namespace vesk
