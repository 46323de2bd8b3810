#include "app/root/root_home.h"

namespace vesk {

RootHome chooseRootHome(const RootHomeInputs& in)
{
    if (in.loading) {
        return RootHome::Splash;
    }
    if (!in.hasToken) {
        if (in.backendBindingBlocked) {
            return RootHome::ConnectionFailure;
        }
        return in.secureStorageUnavailable ? RootHome::SessionRetry : RootHome::EmailAuth;
    }
    if (in.legalAccessBlocked) {
        return RootHome::LegalReconsent;
    }
    if (!in.awaitingInitialProfile) {
        return RootHome::Shell;
    }
    return in.refreshingRemote ? RootHome::Splash : RootHome::ProfileRetry;
}

QString rootHomeName(RootHome home)
{
    switch (home) {
    case RootHome::Splash: return QStringLiteral("splash");
    case RootHome::ConnectionFailure: return QStringLiteral("connection-failure");
    case RootHome::EmailAuth: return QStringLiteral("email-auth");
    case RootHome::SessionRetry: return QStringLiteral("session-retry");
    case RootHome::LegalReconsent: return QStringLiteral("legal-reconsent");
    case RootHome::Shell: return QStringLiteral("shell");
    case RootHome::ProfileRetry: return QStringLiteral("profile-retry");
    }
    return QStringLiteral("splash");
}

} // namespace vesk
