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

QUrl defaultThemeGateUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/App/ThemeChoiceGate.qml"));
}

RootHomeView rootHomeView(RootHome home, const QUrl& themeGateUrl)
{
    const auto page = [](const char* file) { return QUrl(QStringLiteral("qrc:/Vesk/App/") + QLatin1String(file)); };
    switch (home) {
    case RootHome::Splash:
        return {.page = page("VeskSplashScreen.qml")};
    case RootHome::ConnectionFailure:
        return {.page = page("ConnectionFailureScreen.qml"), .retry = RootHomeAction::RetryStart};
    case RootHome::EmailAuth:
        return {.page = QUrl(QStringLiteral("qrc:/Vesk/Auth/EmailAuthScreen.qml")), .takesState = true};
    case RootHome::SessionRetry:
        return {.page = page("AccountStartupRetryScreen.qml"),
                .message = QStringLiteral("Не удалось открыть сохранённую сессию."),
                .retry = RootHomeAction::RetrySecureSession};
    case RootHome::LegalReconsent:
        return {.page = page("LegalReconsentGate.qml"), .takesState = true};
    case RootHome::Shell:
        return {.page = themeGateUrl, .takesState = true};
    case RootHome::ProfileRetry:
        return {.page = page("AccountStartupRetryScreen.qml"),
                .message = QStringLiteral("Не удалось загрузить профиль. Попробуйте ещё раз."),
                .retry = RootHomeAction::RetryProfile,
                .signOut = RootHomeAction::SignOut};
    }
    return {.page = page("VeskSplashScreen.qml")};
}

} // namespace vesk
