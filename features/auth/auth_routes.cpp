#include "features/auth/auth_routes.h"

#include "shared/navigation/ui_host.h"

#include <QVariantMap>

namespace vesk {

namespace {

const QString kEmail = QStringLiteral("email");
const QString kRegistration = QStringLiteral("registration");
const QString kPassword = QStringLiteral("password");
const QString kKind = QStringLiteral("kind");
const QString kRecoveryKind = QStringLiteral("recovery-result");

QUrl authUrl(const char* file)
{
    return QUrl(QStringLiteral("qrc:/Vesk/Auth/") + QLatin1String(file));
}

} // namespace

QVariant RecoveryResult::toVariant() const
{
    return QVariantMap{{kKind, kRecoveryKind}, {kEmail, email}, {kRegistration, registration}, {kPassword, password}};
}

std::optional<RecoveryResult> RecoveryResult::fromVariant(const QVariant& value)
{
    const QVariantMap map = value.toMap();
    if (map.value(kKind).toString() != kRecoveryKind) {
        return std::nullopt;
    }
    return RecoveryResult{.email = map.value(kEmail).toString(),
                          .registration = map.value(kRegistration).toBool(),
                          .password = map.value(kPassword).toString()};
}

QUrl emailAuthScreenUrl()
{
    return authUrl("EmailAuthScreen.qml");
}

QUrl passwordRecoveryScreenUrl()
{
    return authUrl("PasswordRecoveryScreen.qml");
}

void showAuthSheet(UiHost& host)
{
    RouteRequest request;
    request.url = emailAuthScreenUrl();
    request.name = QStringLiteral("email-auth-sheet");
    request.kind = RouteKind::FullScreenDialog;
    request.dismissible = false;
    host.push(std::move(request));
}

void replaceWithEmailAuth(UiHost& host, const RecoveryResult& start)
{
    RouteRequest request;
    request.url = emailAuthScreenUrl();
    request.name = QStringLiteral("email-auth");
    request.properties = {{QStringLiteral("initialEmail"), start.email},
                          {kRegistration, start.registration},
                          {QStringLiteral("registrationPassword"), start.password}};
    host.replace(std::move(request));
}

QCoro::Task<std::optional<RecoveryResult>> showPasswordRecovery(UiHost& host, QString initialEmail)
{
    RouteRequest request;
    request.url = passwordRecoveryScreenUrl();
    request.name = QStringLiteral("password-recovery");
    request.kind = RouteKind::FullScreenDialog;
    request.dismissible = false;
    request.properties = {{QStringLiteral("initialEmail"), initialEmail}};
    auto shown = showRoute(host, std::move(request));
    const QVariant result = co_await std::move(shown);
    co_return RecoveryResult::fromVariant(result);
}

QCoro::Task<std::optional<QDate>> pickBirthDate(UiHost& host, auth_rules::BirthDateRange range)
{
    RouteRequest request;
    request.url = authUrl("BirthDatePicker.qml");
    request.name = QStringLiteral("registration-birthday-picker");
    request.kind = RouteKind::Dialog;
    request.properties = {{QStringLiteral("firstDate"), range.first},
                          {QStringLiteral("lastDate"), range.last},
                          {QStringLiteral("initialDate"), range.initial}};
    auto shown = showRoute(host, std::move(request));
    const QVariant result = co_await std::move(shown);
    const QDate chosen = result.toDate();
    if (!chosen.isValid()) {
        co_return std::nullopt;
    }
    co_return std::clamp(chosen, range.first, range.last);
}

} // namespace vesk
