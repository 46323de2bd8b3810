#pragma once

#include <QString>

#include <cstdint>

namespace vesk {

// A screen of the sign-in road that stayed on screen; each is reported to
// the service at most once per sign-in.
enum class AuthDisplayStage : std::uint8_t {
    emailEntry,
    emailCodeEntry,
    passwordEntry,
    mfaEntry,
    registrationForm,
    registrationDocumentsUnavailable,
    legalConfirmation,
    passwordRecovery,
    passwordRecoveryCode,
    passwordRecoveryMfa,
    profileUnavailable,
    feedReady,
    feedUnavailable,
};

inline constexpr AuthDisplayStage kAuthDisplayStages[] = {
    AuthDisplayStage::emailEntry,
    AuthDisplayStage::emailCodeEntry,
    AuthDisplayStage::passwordEntry,
    AuthDisplayStage::mfaEntry,
    AuthDisplayStage::registrationForm,
    AuthDisplayStage::registrationDocumentsUnavailable,
    AuthDisplayStage::legalConfirmation,
    AuthDisplayStage::passwordRecovery,
    AuthDisplayStage::passwordRecoveryCode,
    AuthDisplayStage::passwordRecoveryMfa,
    AuthDisplayStage::profileUnavailable,
    AuthDisplayStage::feedReady,
    AuthDisplayStage::feedUnavailable,
};

// The stage's wire name: its name in snake_case ("email_code_entry").
[[nodiscard]] QString authDisplayStageName(AuthDisplayStage stage);

} // namespace vesk
