#pragma once

#include "core/json/json_value.h"
#include "tools/http_server/http_request.h"
#include "tools/http_server/http_response.h"
#include "tools/sandbox/sandbox_store.h"

#include <QList>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>

namespace vesk::sandbox {

// An answer in the service's error shape: {"detail": code, …}. Thrown by a
// handler, it becomes the response.
struct ApiError {
    int status;
    QString code;
    JsonObject extra{};
};

// One API request as a handler sees it.
struct ApiCall {
    const server::Request& request;
    QString path;       // after "/api" and any backend prefix: "/auth/email/send-code/"
    QStringList params; // what the pattern's "*" segments matched
    QUrlQuery query;
    JsonObject body;    // the JSON object of a request with a body ({} without one)
    QString token;      // the credential sent, empty when none
    std::optional<Session> session;
    std::optional<Account> account;

    // Field readers: a missing, null or blank required text is "<name>_required",
    // a wrong type or a text over maxLength is "invalid_<name>" (both 400).
    [[nodiscard]] QString text(const QString& name, int maxLength, bool required = true) const;
    [[nodiscard]] bool flag(const QString& name) const;
    [[nodiscard]] JsonObject object(const QString& name) const;
    [[nodiscard]] JsonArray list(const QString& name, int maxItems) const;
    [[nodiscard]] const Account& signedIn() const { return *account; }
};

enum class Access {
    Public,    // no credentials needed (they are ignored)
    Account,   // a valid session
    Content,   // a valid session whose legal acceptances are current
};

using ApiHandler = std::function<server::Response(ApiCall&)>;

[[nodiscard]] server::Response jsonResponse(int status, const JsonObject& body);
[[nodiscard]] server::Response errorResponse(int status, const QString& code, const JsonObject& extra = {});

// Routes API paths to handlers, with the checks every endpoint shares: the
// backend release prefix and its headers, the JSON body, the credentials and
// the legal gate.
class ApiRouter {
public:
    struct Checks {
        std::function<std::optional<ApiError>(const server::Request&, const QString& releaseId)> backendRelease;
        std::function<std::optional<Session>(const QString& token)> session;
        std::function<std::optional<Account>(const QString& id)> account;
        std::function<bool(const Account&)> legalAccessBlocked;
        std::function<qint64()> now;
    };

    explicit ApiRouter(Checks checks) : m_checks(std::move(checks)) {}

    // A "*" segment of the pattern matches one non-empty path segment.
    void add(const QByteArray& method, const QString& pattern, Access access, ApiHandler handler);
    [[nodiscard]] server::Response dispatch(const server::Request& request) const;

    static constexpr qsizetype kMaxJsonBody = 64 * 1024;
    // Form uploads: a 10 MiB attachment and its fields.
    static constexpr qsizetype kMaxMultipartBody = 11 * 1024 * 1024;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        Access access;
        ApiHandler handler;
    };
    [[nodiscard]] server::Response answer(const server::Request& request, QString path) const;

    Checks m_checks;
    QList<Route> m_routes;
};

} // namespace vesk::sandbox
