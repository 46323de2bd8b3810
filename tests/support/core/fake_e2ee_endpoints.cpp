#include "tests/support/core/fake_e2ee_endpoints.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/support/fake_service.h"

namespace vesk::test {
namespace {

ScriptedResponse jsonAnswer(int status, const JsonObject& body)
{
    return ScriptedResponse::json(status, writeJson(body));
}

ScriptedResponse errorAnswer(int status, const char* code)
{
    return jsonAnswer(status, JsonObject{{QStringLiteral("detail"), QString::fromLatin1(code)}});
}

QString text(const JsonValue& value)
{
    return value.isString() ? value.toString() : QString();
}

} // namespace

const QString FakeE2eeEndpoints::kDevicesMe = QStringLiteral("/messages/e2ee/v4/devices/me/");
const QString FakeE2eeEndpoints::kRecovery = QStringLiteral("/messages/e2ee/v4/recovery/");
const QString FakeE2eeEndpoints::kReset = QStringLiteral("/messages/e2ee/v4/recovery/reset/");
const QString FakeE2eeEndpoints::kTransparencyUsers = QStringLiteral("/messages/e2ee/v4/transparency/users/");

FakeE2eeEndpoints::FakeE2eeEndpoints(FakeService& service, QString basePath)
{
    const auto route = [this, &service, &basePath](const char* method, const QString& path, Endpoint endpoint) {
        service.on(QByteArray(method), basePath + path,
                   [this, endpoint](const RecordedRequest& request) { return answer(endpoint, request); });
    };
    route("GET", kDevicesMe, Endpoint::Status);
    route("POST", kDevicesMe, Endpoint::Register);
    route("GET", kRecovery, Endpoint::Recovery);
    route("POST", kReset, Endpoint::Reset);
    route("GET", kTransparencyUsers + u'*', Endpoint::Transparency);
}

void FakeE2eeEndpoints::bindToken(const QString& token, qint64 userId)
{
    m_tokens.insert(token, userId);
}

void FakeE2eeEndpoints::script(Endpoint endpoint, Fault fault, int status)
{
    m_faults[endpoint].enqueue(Scripted{fault, status});
}

void FakeE2eeEndpoints::answerNextStatusWith(const QByteArray& body)
{
    m_statusBodies.enqueue(body);
}

ScriptedResponse FakeE2eeEndpoints::answer(Endpoint endpoint, const RecordedRequest& request)
{
    ++m_counts[endpoint];
    const QByteArray authorization = request.header("authorization");
    // "<scheme> <token>", whatever the scheme.
    const qsizetype space = authorization.indexOf(' ');
    const QString token = QString::fromUtf8(space < 0 ? QByteArray() : authorization.mid(space + 1));
    const auto user = m_tokens.constFind(token);
    if (user == m_tokens.cend()) {
        return errorAnswer(401, "not_authenticated");
    }
    std::optional<Scripted> scripted;
    if (!m_faults[endpoint].isEmpty()) {
        scripted = m_faults[endpoint].dequeue();
    }
    if (scripted && scripted->fault == Fault::Fail) {
        return errorAnswer(scripted->status, "service_unavailable");
    }
    const std::optional<JsonValue> body = tryParseJson(request.body);
    ScriptedResponse response =
        endpoint == Endpoint::Transparency
            ? transparencyAnswer(request)
            : apply(endpoint, *user, m_users[*user], body && body->isObject() ? body->toObject() : JsonObject());
    if (endpoint == Endpoint::Status && !m_statusBodies.isEmpty()) {
        response = ScriptedResponse::json(200, m_statusBodies.dequeue());
    }
    if (scripted && scripted->fault == Fault::Stall) {
        return ScriptedResponse::held(response);
    }
    if (scripted && scripted->fault == Fault::ApplyThenLose) {
        return ScriptedResponse::cutMidBody(response.body, 0);
    }
    return response;
}

ScriptedResponse FakeE2eeEndpoints::apply(Endpoint endpoint, qint64 userId, UserState& state, const JsonObject& body)
{
    switch (endpoint) {
    case Endpoint::Status:
        return jsonAnswer(200, statusOf(state));
    case Endpoint::Recovery:
        if (state.accountKey.isEmpty() || state.recoveryEnvelope.isEmpty()) {
            return errorAnswer(404, "recovery_not_found");
        }
        return jsonAnswer(200, JsonObject{{QStringLiteral("account_identity_public_key"), state.accountKey},
                                          {QStringLiteral("recovery"), state.recoveryEnvelope}});
    case Endpoint::Transparency: // answered by transparencyAnswer, which reads the path
    case Endpoint::Register:
    case Endpoint::Reset:
        break;
    }
    const QString accountKey = text(body.value(u"account_identity_public_key"));
    const QString deviceId = text(body.value(u"device_id"));
    if (accountKey.isEmpty() || deviceId.isEmpty()) {
        return errorAnswer(400, "invalid_device_bundle");
    }
    const JsonValue& recovery = body.value(u"recovery");
    if (endpoint == Endpoint::Reset) {
        if (text(body.value(u"confirmation")) != u"RESET_E2EE_V4" || !body.value(u"acknowledge_history_loss").toBool()
            || !recovery.isObject() || recovery.toObject().isEmpty()) {
            return errorAnswer(400, "reset_not_confirmed");
        }
        state.resets.append(body);
        state.accountKey = accountKey;
        keyLog.publish(userId, accountKey);
        state.recoveryEnvelope = recovery.toObject();
        state.devices = JsonArray();
    } else {
        // A device joins only the account identity the service knows.
        if (!state.accountKey.isEmpty() && state.accountKey != accountKey) {
            return errorAnswer(409, "account_identity_mismatch");
        }
        state.registrations.append(body);
        if (state.accountKey.isEmpty()) {
            state.accountKey = accountKey;
            keyLog.publish(userId, accountKey);
            if (recovery.isObject() && !recovery.toObject().isEmpty()) {
                state.recoveryEnvelope = recovery.toObject();
            }
        }
    }
    const JsonValue& expiresAt = body.value(u"signed_prekey").toObject().value(u"expires_at");
    state.registered = true;
    state.device = Device{reportOtherDevice ? deviceId + QStringLiteral("-other") : deviceId,
                          expiresAt.isNull() ? std::nullopt : std::optional<JsonValue>(expiresAt)};
    JsonArray devices;
    for (const JsonValue& listed : state.devices) {
        if (text(listed.toObject().value(u"id")) != deviceId) {
            devices.append(listed);
        }
    }
    devices.append(JsonObject{{QStringLiteral("id"), deviceId}, {QStringLiteral("platform"), body.value(u"platform")}});
    state.devices = devices;
    return jsonAnswer(endpoint == Endpoint::Reset ? 200 : 201, JsonObject{{QStringLiteral("ok"), true}});
}

ScriptedResponse FakeE2eeEndpoints::transparencyAnswer(const RecordedRequest& request)
{
    // ".../transparency/users/<id>/"
    const QString rest = request.path.mid(request.path.indexOf(kTransparencyUsers) + kTransparencyUsers.size());
    bool ok = false;
    const qint64 userId = rest.endsWith(u'/') ? rest.chopped(1).toLongLong(&ok) : 0;
    const qint64 size = servedLogSize > 0 ? std::min(servedLogSize, keyLog.size()) : keyLog.size();
    const qint64 fromSize = request.query.queryItemValue(QStringLiteral("from_size")).toLongLong();
    const std::optional<JsonObject> found =
        ok ? keyLog.response(userId, size, fromSize, transparencySignerSeed) : std::nullopt;
    if (!found) {
        return errorAnswer(404, "transparency_entry_not_found");
    }
    JsonObject answer = *found;
    if (tamperTransparency) {
        tamperTransparency(answer);
    }
    return jsonAnswer(200, answer);
}

JsonObject FakeE2eeEndpoints::statusOf(const UserState& state)
{
    JsonObject status{{QStringLiteral("registered"), state.registered}};
    if (state.device) {
        JsonObject preKey;
        if (state.device->expiresAt) {
            preKey.insert(QStringLiteral("expires_at"), *state.device->expiresAt);
        }
        status.insert(QStringLiteral("device"),
                      JsonObject{{QStringLiteral("id"), state.device->id}, {QStringLiteral("signed_prekey"), preKey}});
    }
    JsonObject account;
    if (!state.accountKey.isEmpty()) {
        account.insert(QStringLiteral("account_identity_public_key"), state.accountKey);
    }
    status.insert(QStringLiteral("account"), account);
    status.insert(QStringLiteral("devices"), state.devices);
    return status;
}

} // namespace vesk::test
