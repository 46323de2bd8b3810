#include "tools/sandbox/api_router.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"

#include <QRegularExpression>

namespace vesk::sandbox {
namespace {

const QString kApiPrefix = QStringLiteral("/api/");
const QString kBackendPrefix = QStringLiteral("/api/_backend/");

bool hasBody(const QByteArray& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

QStringList segmentsOf(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

// "Token abc", "Bearer abc" or a bare token.
QString credentialOf(const server::Request& request)
{
    const QString value = QString::fromLatin1(request.header("authorization")).trimmed();
    const qsizetype space = value.indexOf(u' ');
    return space < 0 ? value : value.mid(space + 1).trimmed();
}

} // namespace

QString ApiCall::text(const QString& name, int maxLength, bool required) const
{
    const JsonValue& value = body[name];
    if (value.isNull()) {
        if (required) {
            throw ApiError{400, name + QStringLiteral("_required")};
        }
        return {};
    }
    if (!value.isString() || value.toString().size() > maxLength) {
        throw ApiError{400, QStringLiteral("invalid_") + name};
    }
    const QString result = value.toString();
    if (required && result.trimmed().isEmpty()) {
        throw ApiError{400, name + QStringLiteral("_required")};
    }
    return result;
}

bool ApiCall::flag(const QString& name) const
{
    const JsonValue& value = body[name];
    if (!value.isNull() && !value.isBool()) {
        throw ApiError{400, QStringLiteral("invalid_") + name};
    }
    return value.toBool(false);
}

JsonObject ApiCall::object(const QString& name) const
{
    const JsonValue& value = body[name];
    if (!value.isObject()) {
        throw ApiError{400, value.isNull() ? name + QStringLiteral("_required") : QStringLiteral("invalid_") + name};
    }
    return value.toObject();
}

JsonArray ApiCall::list(const QString& name, int maxItems) const
{
    const JsonValue& value = body[name];
    if (!value.isArray() || value.toArray().size() > maxItems) {
        throw ApiError{400, value.isNull() ? name + QStringLiteral("_required") : QStringLiteral("invalid_") + name};
    }
    return value.toArray();
}

server::Response jsonResponse(int status, const JsonObject& body)
{
    return server::Response::json(status, writeJson(body));
}

server::Response errorResponse(int status, const QString& code, const JsonObject& extra)
{
    JsonObject body{{QStringLiteral("detail"), code}};
    for (const QString& key : extra.keys()) {
        body.insert(key, extra[key]);
    }
    return jsonResponse(status, body);
}

void ApiRouter::add(const QByteArray& method, const QString& pattern, Access access, ApiHandler handler)
{
    m_routes.append(Route{method, segmentsOf(pattern), access, std::move(handler)});
}

server::Response ApiRouter::dispatch(const server::Request& request) const
{
    QString path = request.path;
    if (path.startsWith(kBackendPrefix)) {
        const qsizetype end = path.indexOf(u'/', kBackendPrefix.size());
        const QString releaseId = end < 0 ? QString() : path.mid(kBackendPrefix.size(), end - kBackendPrefix.size());
        if (const std::optional<ApiError> refused = m_checks.backendRelease(request, releaseId)) {
            return errorResponse(refused->status, refused->code, refused->extra);
        }
        path = QStringLiteral("/api") + path.mid(end);
    }
    if (!path.startsWith(kApiPrefix)) {
        return errorResponse(404, QStringLiteral("not_found"));
    }
    try {
        return answer(request, path.mid(4));
    } catch (const ApiError& error) {
        return errorResponse(error.status, error.code, error.extra);
    }
}

server::Response ApiRouter::answer(const server::Request& request, QString path) const
{
    const QStringList segments = segmentsOf(path);
    const Route* found = nullptr;
    QStringList params;
    bool pathKnown = false;
    for (const Route& route : m_routes) {
        if (route.segments.size() != segments.size() || !path.endsWith(u'/')) {
            continue;
        }
        QStringList matched;
        bool same = true;
        for (qsizetype i = 0; i < segments.size() && same; ++i) {
            if (route.segments[i] == u"*") {
                matched.append(segments[i]);
            } else {
                same = route.segments[i] == segments[i];
            }
        }
        if (!same) {
            continue;
        }
        pathKnown = true;
        if (route.method == request.method) {
            found = &route;
            params = matched;
            break;
        }
    }
    if (!found) {
        throw ApiError{pathKnown ? 405 : 404, pathKnown ? QStringLiteral("method_not_allowed") : QStringLiteral("not_found")};
    }

    ApiCall call{request, path, params, request.query, {}, {}, {}, {}};
    const bool multipart = request.header("content-type").toLower().startsWith("multipart/form-data");
    if (multipart && request.body.size() > kMaxMultipartBody) {
        throw ApiError{413, QStringLiteral("request_too_large")};
    }
    // A multipart body stays in the request for the handler to read.
    if (hasBody(request.method) && !request.body.isEmpty() && !multipart) {
        if (!request.header("content-type").toLower().startsWith("application/json")) {
            throw ApiError{415, QStringLiteral("unsupported_media_type")};
        }
        if (request.body.size() > kMaxJsonBody) {
            throw ApiError{413, QStringLiteral("request_too_large")};
        }
        const std::optional<JsonValue> parsed = tryParseJson(request.body);
        if (!parsed || !parsed->isObject()) {
            throw ApiError{400, QStringLiteral("invalid_json")};
        }
        call.body = parsed->toObject();
    }
    call.token = credentialOf(request);
    if (found->access != Access::Public || !call.token.isEmpty()) {
        call.session = call.token.isEmpty() ? std::nullopt : m_checks.session(call.token);
        const QString sessionHeader = QString::fromLatin1(request.header("x-vesk-session")).trimmed();
        const bool valid = call.session && call.session->expiresAt > m_checks.now()
            && (sessionHeader.isEmpty() || sessionHeader == call.session->id);
        if (valid) {
            call.account = m_checks.account(call.session->accountId);
        }
        if (!call.account || call.account->deletedAt != 0) {
            call.account.reset();
            if (found->access != Access::Public) {
                throw ApiError{401, call.token.isEmpty() ? QStringLiteral("not_authenticated") : QStringLiteral("token_not_valid"),
                               call.token.isEmpty() ? JsonObject{}
                                                    : JsonObject{{QStringLiteral("code"), QStringLiteral("token_not_valid")}}};
            }
        }
    }
    if (found->access == Access::Content && m_checks.legalAccessBlocked(*call.account)) {
        throw ApiError{403, QStringLiteral("legal_acceptance_required")};
    }
    return found->handler(call);
}

} // namespace vesk::sandbox
