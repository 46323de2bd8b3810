#include "core/state/auth/auth_display_stage.h"

namespace vesk {

QString authDisplayStageName(AuthDisplayStage stage)
{
    switch (stage) {
    case AuthDisplayStage::emailEntry:
        return QStringLiteral("email_entry");
    case AuthDisplayStage::emailCodeEntry:
        return QStringLiteral("email_code_entry");
    case AuthDisplayStage::passwordEntry:
        return QStringLiteral("password_entry");
    case AuthDisplayStage::mfaEntry:
        return QStringLiteral("mfa_entry");
    case AuthDisplayStage::registrationForm:
        return QStringLiteral("registration_form");
    case AuthDisplayStage::registrationDocumentsUnavailable:
        return QStringLiteral("registration_documents_unavailable");
    case AuthDisplayStage::legalConfirmation:
        return QStringLiteral("legal_confirmation");
    case AuthDisplayStage::passwordRecovery:
        return QStringLiteral("password_recovery");
    case AuthDisplayStage::passwordRecoveryCode:
        return QStringLiteral("password_recovery_code");
    case AuthDisplayStage::passwordRecoveryMfa:
        return QStringLiteral("password_recovery_mfa");
    case AuthDisplayStage::profileUnavailable:
        return QStringLiteral("profile_unavailable");
    case AuthDisplayStage::feedReady:
        return QStringLiteral("feed_ready");
    case AuthDisplayStage::feedUnavailable:
        return QStringLiteral("feed_unavailable");
    }
    return {};
}

} // namespace vesk
