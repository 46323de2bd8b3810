#include "tests/support/core/fake_e2ee_endpoints.h"

#include "core/crypto/chat_group_roster.h"
#include "core/crypto/chat_remote_device_bundle.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "tests/support/fake_service.h"

#include <QStringList>
#include <QUrl>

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
const QString FakeE2eeEndpoints::kUsers = QStringLiteral("/messages/e2ee/v4/users/");
const QString FakeE2eeEndpoints::kDevices = QStringLiteral("/messages/e2ee/v4/devices/");
const QString FakeE2eeEndpoints::kGroups = QStringLiteral("/messages/e2ee/v5/groups/");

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
    route("POST", kUsers + u'*', Endpoint::Claim);
    // After devices/me/, which routes first.
    route("POST", kDevices + u'*', Endpoint::Revoke);
    route("GET", kGroups + u'*', Endpoint::Roster);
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
    const std::optional<JsonValue> parsed = tryParseJson(request.body);
    const JsonObject body = parsed && parsed->isObject() ? parsed->toObject() : JsonObject();
    m_token = token;
    ScriptedResponse response = endpoint == Endpoint::Transparency ? transparencyAnswer(request)
        : endpoint == Endpoint::Claim                              ? claimAnswer(request, *user, body)
        : endpoint == Endpoint::Revoke                             ? revokeAnswer(request, m_users[*user], body)
        : endpoint == Endpoint::Roster                             ? rosterAnswer(request, *user)
                                                                   : apply(endpoint, *user, m_users[*user], body);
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
    case Endpoint::Status: {
        // The session's own device when another one registered since;
        // otherwise the user's device as the test may have arranged it.
        const auto own = m_sessionDevices.constFind(m_token);
        const bool another = own != m_sessionDevices.cend() && m_lastRegisteringToken.value(userId) != m_token;
        return jsonAnswer(200, statusOf(state, another ? std::optional<Device>(*own) : state.device));
    }
    case Endpoint::Recovery:
        if (state.accountKey.isEmpty() || state.recoveryEnvelope.isEmpty()) {
            return errorAnswer(404, "recovery_not_found");
        }
        return jsonAnswer(200, JsonObject{{QStringLiteral("account_identity_public_key"), state.accountKey},
                                          {QStringLiteral("recovery"), state.recoveryEnvelope}});
    case Endpoint::Transparency: // answered by transparencyAnswer, which reads the path
    case Endpoint::Claim:
    case Endpoint::Revoke:
    case Endpoint::Roster:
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
        state.claimable.clear();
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
    m_sessionDevices.insert(m_token, *state.device);
    m_lastRegisteringToken.insert(userId, m_token);

    addClaimable(state, body);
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

void FakeE2eeEndpoints::addClaimable(UserState& state, const JsonObject& body)
{
    const QString deviceId = text(body.value(u"device_id"));
    // What other devices claim: the public bundle, and its one-time pre-keys.
    JsonObject bundle = body;
    for (const char16_t* kept : {u"device_label", u"one_time_prekeys", u"one_time_prekeys_signature", u"recovery",
                                 u"confirmation", u"acknowledge_history_loss"}) {
        bundle.remove(QStringView(kept));
    }
    bundle.insert(QStringLiteral("id"), deviceId);
    bundle.insert(QStringLiteral("device_fingerprint"),
                  ChatRemoteDeviceBundle::calculateDeviceFingerprint(
                      text(body.value(u"account_identity_public_key")), deviceId,
                      text(body.value(u"identity_public_key")), text(body.value(u"signing_public_key"))));
    QList<UserState::Claimable> claimable;
    for (const UserState::Claimable& listed : state.claimable) {
        if (text(listed.bundle.value(u"id")) != deviceId) {
            claimable.append(listed);
        }
    }
    claimable.append(UserState::Claimable{bundle, body.value(u"one_time_prekeys").toArray()});
    state.claimable = claimable;
}

void FakeE2eeEndpoints::registerBundle(qint64 userId, const JsonObject& registrationBody)
{
    UserState& state = m_users[userId];
    if (state.accountKey.isEmpty()) {
        state.accountKey = text(registrationBody.value(u"account_identity_public_key"));
        keyLog.publish(userId, state.accountKey);
    }
    state.registered = true;
    addClaimable(state, registrationBody);
}

ScriptedResponse FakeE2eeEndpoints::claimAnswer(const RecordedRequest& request, qint64 byUserId,
                                                const JsonObject& body)
{
    // ".../users/<id>/devices/"
    const QString rest = request.path.mid(request.path.indexOf(kUsers) + kUsers.size());
    const QStringList parts = rest.split(u'/');
    bool ok = false;
    const qint64 ofUserId = parts.size() == 3 && parts[1] == u"devices" ? parts[0].toLongLong(&ok) : 0;
    if (!ok) {
        return errorAnswer(404, "not_found");
    }
    const QString context = text(body.value(u"claim_context"));
    claims.append(Claim{byUserId, ofUserId, context});
    if (context.startsWith(u"group:")) {
        // "group:<group id>:<roster hash>": both must be members of the group.
        const QList<qint64> members = groups.value(context.section(u':', 1, 1));
        if (!members.contains(byUserId) || !members.contains(ofUserId)) {
            return errorAnswer(403, "group_membership_required");
        }
    }
    UserState& state = m_users[ofUserId];
    const auto own = m_sessionDevices.constFind(m_token);
    const QString askingDevice = own == m_sessionDevices.cend() ? QString() : own->id;
    JsonArray devices;
    for (UserState::Claimable& listed : state.claimable) {
        if (ofUserId == byUserId && text(listed.bundle.value(u"id")) == askingDevice) {
            continue;
        }
        JsonObject device = listed.bundle;
        if (!listed.oneTimePreKeys.isEmpty()) {
            device.insert(QStringLiteral("one_time_prekey"), listed.oneTimePreKeys.at(0));
            JsonArray rest;
            for (qsizetype i = 1; i < listed.oneTimePreKeys.size(); ++i) {
                rest.append(listed.oneTimePreKeys.at(i));
            }
            listed.oneTimePreKeys = rest;
        }
        devices.append(device);
    }
    JsonObject answer{
        {QStringLiteral("account_identity_public_key"), state.accountKey},
        {QStringLiteral("account_identity_fingerprint"), ChatRemoteDeviceBundle::accountFingerprint(state.accountKey)},
        {QStringLiteral("devices"), devices},
    };
    if (tamperClaim) {
        tamperClaim(ofUserId, answer);
    }
    return jsonAnswer(200, answer);
}

JsonObject FakeE2eeEndpoints::rosterOf(const QString& groupId) const
{
    QList<GroupRosterMember> members;
    JsonArray memberList;
    for (const qint64 userId : groups.value(groupId)) {
        const UserState state = m_users.value(userId);
        GroupRosterMember member{userId, state.accountKey, ChatRemoteDeviceBundle::accountFingerprint(state.accountKey),
                                 {}};
        JsonArray devices;
        for (const UserState::Claimable& listed : state.claimable) {
            const GroupRosterDevice device{
                .id = text(listed.bundle.value(u"id")),
                .deviceFingerprint = text(listed.bundle.value(u"device_fingerprint")),
                .identityPublicKey = text(listed.bundle.value(u"identity_public_key")),
                .signingPublicKey = text(listed.bundle.value(u"signing_public_key")),
                .registrationId = listed.bundle.value(u"registration_id").toInt(),
            };
            member.devices.insert(device.id, device);
            devices.append(JsonObject{
                {QStringLiteral("id"), device.id},
                {QStringLiteral("identity_public_key"), device.identityPublicKey},
                {QStringLiteral("signing_public_key"), device.signingPublicKey},
                {QStringLiteral("device_fingerprint"), device.deviceFingerprint},
                {QStringLiteral("registration_id"), device.registrationId},
            });
        }
        memberList.append(JsonObject{
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("account_identity_public_key"), member.accountIdentityPublicKey},
            {QStringLiteral("account_identity_fingerprint"), member.accountIdentityFingerprint},
            {QStringLiteral("devices"), devices},
        });
        members.append(member);
    }
    return JsonObject{
        {QStringLiteral("version"), 5},
        {QStringLiteral("ready"), true},
        {QStringLiteral("group_id"), groupId},
        {QStringLiteral("roster_hash"), GroupRoster::hashOf(groupId, members)},
        {QStringLiteral("members"), memberList},
    };
}

ScriptedResponse FakeE2eeEndpoints::rosterAnswer(const RecordedRequest& request, qint64 byUserId)
{
    // ".../groups/<id>/roster/"
    const QString rest = request.path.mid(request.path.indexOf(kGroups) + kGroups.size());
    const QStringList parts = rest.split(u'/');
    if (parts.size() != 3 || parts[1] != u"roster" || !groups.contains(parts[0])) {
        return errorAnswer(404, "not_found");
    }
    if (!groups.value(parts[0]).contains(byUserId)) {
        return errorAnswer(403, "group_membership_required");
    }
    JsonObject roster = rosterOf(parts[0]);
    if (tamperRoster) {
        tamperRoster(roster);
    }
    return jsonAnswer(200, roster);
}

ScriptedResponse FakeE2eeEndpoints::revokeAnswer(const RecordedRequest& request, UserState& state,
                                                 const JsonObject& body)
{
    // ".../devices/<encoded id>/revoke/", the id as it was encoded.
    const QString rawPath = QString::fromLatin1(request.rawPath);
    const QString rest = rawPath.mid(rawPath.indexOf(kDevices) + kDevices.size());
    if (!rest.endsWith(u"/revoke/") || rest.chopped(8).contains(u'/')) {
        return errorAnswer(404, "not_found");
    }
    state.revocations.append({rawPath, body});
    const QString deviceId = QUrl::fromPercentEncoding(rest.chopped(8).toUtf8());
    QList<UserState::Claimable> claimable;
    for (const UserState::Claimable& listed : state.claimable) {
        if (text(listed.bundle.value(u"id")) != deviceId) {
            claimable.append(listed);
        }
    }
    state.claimable = claimable;
    return jsonAnswer(200, JsonObject{{QStringLiteral("ok"), true}});
}

JsonObject FakeE2eeEndpoints::statusOf(const UserState& state, const std::optional<Device>& device)
{
    JsonObject status{{QStringLiteral("registered"), state.registered}};
    if (device) {
        JsonObject preKey;
        if (device->expiresAt) {
            preKey.insert(QStringLiteral("expires_at"), *device->expiresAt);
        }
        status.insert(QStringLiteral("device"),
                      JsonObject{{QStringLiteral("id"), device->id}, {QStringLiteral("signed_prekey"), preKey}});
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
