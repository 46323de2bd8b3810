#pragma once

#include "core/json/json_value.h"
#include "tests/support/core/fake_key_log.h"
#include "tests/support/recorded_request.h"
#include "tests/support/scripted_response.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QQueue>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace vesk::test {

class FakeService;

// The service's chat-encryption endpoints as a stateful fake over the fake
// service: per user (found by the request's token) it keeps the
// registered device with its signed pre-key expiry, the account identity
// key, the device list and the recovery envelope; registrations and resets
// change that state the way the service does. Any answer can be scripted to
// fail, to stall, or to apply and then lose its answer.
class FakeE2eeEndpoints {
public:
    enum class Endpoint { Status, Register, Recovery, Reset, Transparency, Claim, Revoke, Roster };
    enum class Fault {
        Fail,          // an error status; nothing applied
        Stall,         // applied, the answer held until released
        ApplyThenLose, // applied, the connection reset before the answer
    };

    struct Device {
        QString id;
        // The signed pre-key's `expires_at` exactly as the service gives it;
        // none leaves the key out.
        std::optional<JsonValue> expiresAt;
    };

    struct UserState {
        bool registered = false;
        std::optional<Device> device;
        // Empty while the account has no encryption identity.
        QString accountKey;
        JsonArray devices;
        JsonObject recoveryEnvelope;
        QList<JsonObject> registrations;
        QList<JsonObject> resets;
        // What claims hand out per registered device, in registration order:
        // the public bundle and the one-time pre-keys not yet handed out.
        struct Claimable {
            JsonObject bundle;
            JsonArray oneTimePreKeys;
        };
        QList<Claimable> claimable;
        // Revocations: the path as sent (still percent-encoded) and the body.
        QList<std::pair<QString, JsonObject>> revocations;
    };

    struct Claim {
        qint64 byUserId = 0;
        qint64 ofUserId = 0;
        QString context;
    };

    // Routes under `basePath` (the API's path prefix).
    explicit FakeE2eeEndpoints(FakeService& service, QString basePath = QStringLiteral("/api"));

    // A device registered outside the client (another implementation): its
    // registration body joins the user's claimable devices, and the first
    // one sets and publishes the account key.
    void registerBundle(qint64 userId, const JsonObject& registrationBody);

    // Requests authorised with this token act for this user; others get 401.
    void bindToken(const QString& token, qint64 userId);
    [[nodiscard]] UserState& user(qint64 userId) { return m_users[userId]; }

    // The next answers of an endpoint, in order. The API client tries a GET
    // again after 502-504 and a lost answer: script a fault for each try.
    void script(Endpoint endpoint, Fault fault, int status = 500);
    // The next status answer is this body, whatever the state says.
    void answerNextStatusWith(const QByteArray& body);
    // A registration that is stored but then reported under another device.
    bool reportOtherDevice = false;

    [[nodiscard]] int requests(Endpoint endpoint) const { return m_counts.value(endpoint); }

    // The key log: a registration that sets the account key and every reset
    // publish it; the transparency endpoint answers from the log, its
    // checkpoints signed with this Ed25519 seed.
    FakeKeyLog keyLog;
    QByteArray transparencySignerSeed;
    // Answers as if the log held only this many leaves (0: all of them).
    qint64 servedLogSize = 0;
    // Changes each transparency answer before it leaves.
    std::function<void(JsonObject&)> tamperTransparency;
    // Changes each claim answer (of the user given) before it leaves.
    std::function<void(qint64 ofUserId, JsonObject&)> tamperClaim;
    // Every claim, in order.
    QList<Claim> claims;

    // The v5 groups: their member user ids. The roster answer lists each
    // member's account key and claimable devices (with their fingerprints)
    // and the hash over them, as the service computes it.
    QHash<QString, QList<qint64>> groups;
    // Changes each roster answer before it leaves.
    std::function<void(JsonObject&)> tamperRoster;
    // The roster answer of a group as it stands now.
    [[nodiscard]] JsonObject rosterOf(const QString& groupId) const;

    static const QString kDevicesMe;
    static const QString kRecovery;
    static const QString kReset;
    static const QString kTransparencyUsers;
    static const QString kUsers;
    static const QString kDevices;
    static const QString kGroups;

private:
    struct Scripted {
        Fault fault;
        int status;
    };

    [[nodiscard]] ScriptedResponse answer(Endpoint endpoint, const RecordedRequest& request);
    [[nodiscard]] ScriptedResponse apply(Endpoint endpoint, qint64 userId, UserState& state,
                                         const JsonObject& body);
    void addClaimable(UserState& state, const JsonObject& body);
    [[nodiscard]] static JsonObject statusOf(const UserState& state, const std::optional<Device>& device);
    [[nodiscard]] ScriptedResponse transparencyAnswer(const RecordedRequest& request);
    // Each registered device of the user but the asking session's own,
    // with one one-time pre-key that is then gone.
    [[nodiscard]] ScriptedResponse claimAnswer(const RecordedRequest& request, qint64 byUserId, const JsonObject& body);
    [[nodiscard]] ScriptedResponse rosterAnswer(const RecordedRequest& request, qint64 byUserId);
    [[nodiscard]] ScriptedResponse revokeAnswer(const RecordedRequest& request, UserState& state,
                                                const JsonObject& body);

    QHash<QString, qint64> m_tokens;
    QHash<qint64, UserState> m_users;
    QHash<Endpoint, QQueue<Scripted>> m_faults;
    QHash<Endpoint, int> m_counts;
    QQueue<QByteArray> m_statusBodies;
    // The device each token's session registered: its status names that one.
    QHash<QString, Device> m_sessionDevices;
    QHash<qint64, QString> m_lastRegisteringToken;
    QString m_token;
};

} // namespace vesk::test
