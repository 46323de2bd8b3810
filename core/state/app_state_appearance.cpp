#include "core/state/app_state.h"

#include "core/storage/preferences_store.h"

namespace vesk {

void AppState::restoreAppearancePreferences(const AppAppearancePreferences& preferences)
{
    m_appearance = preferences;
}

QCoro::Task<void> AppState::updateThemePreference(AppThemePreference preference)
{
    m_appearance.themePreference = preference;
    m_appearance.themeChoiceCompleted = true;
    emit();
    // A write that fails leaves the choice in force for this run.
    PreferencesStore& preferences = *m_services.preferences;
    preferences.setString(appearance_keys::kThemePreference.toString(), appThemePreferenceName(preference));
    preferences.setBool(appearance_keys::kThemeChoiceCompleted.toString(), true);
    co_return;
}

QCoro::Task<void> AppState::updateAccessibility(std::optional<bool> largeText, std::optional<bool> reduceMotion)
{
    if (largeText) {
        m_appearance.largeText = *largeText;
    }
    if (reduceMotion) {
        m_appearance.reduceMotion = *reduceMotion;
    }
    emit();
    PreferencesStore& preferences = *m_services.preferences;
    preferences.setBool(appearance_keys::kLargeText.toString(), m_appearance.largeText);
    preferences.setBool(appearance_keys::kReduceMotion.toString(), m_appearance.reduceMotion);
    co_return;
}

bool AppState::shouldPromptThemeChoice() const
{
    return isAuthenticated() && !m_remote.loading && !m_passcode.locked && !m_appearance.themeChoiceCompleted;
}

} // namespace vesk
