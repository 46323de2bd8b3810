#include "core/crypto/chat_e2ee_v4_service.h"

#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_readiness_runs.h"
#include "core/crypto/chat_e2ee_v4_runtime.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/chat_recovery_service.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/crypto/secret_scratch.h"
#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/secure_store.h"
#include "core/util/secure_bytes.h"

namespace vesk {
namespace {

using crypto_detail::WipedOnExit;
using crypto_detail::WipedTextOnExit;
using crypto_detail::wipeText;

bool isBlank(const std::optional<QString>& text)
{
    return !text || text->isEmpty();
}

// A stored record's object. The UTF-8 copy made for the parser is wiped.
JsonObject storedObject(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    const WipedOnExit wiped{utf8};
    const JsonValue value = parseJson(utf8);
    if (!value.isObject()) {
        throw FormatError(QStringLiteral("stored record is not a JSON object"));
    }
    return value.toObject();
}

} // namespace

ChatE2EEV4Service::ChatE2EEV4Service(std::shared_ptr<TolvaneChatE2EEV4Transport> transport,
                                     std::shared_ptr<SecureStore> secureStore, RandomSource& random,
                                     const Clock& clock, QString releaseKey, ChatE2EEV4Runtime* runtime)
    : m_transport(std::move(transport)),
      m_secureStore(std::move(secureStore)),
      m_random(random),
      m_clock(clock),
      m_recovery(std::make_unique<ChatRecoveryService>(random)),
      m_readinessRuns(std::make_unique<ReadinessRuns>()),
      m_releaseKey(std::move(releaseKey)),
      m_runtime(runtime ? *runtime : ChatE2EEV4Runtime::process())
{
}

ChatE2EEV4Service::~ChatE2EEV4Service() = default;

QCoro::Task<std::optional<ChatDeviceKeyMaterial>> ChatE2EEV4Service::readDevice(Boundary boundary)
{
    // Nothing of a stale account is read, not even the first entry.
    boundary.check();
    const QString sessionKey = deviceKey(boundary);
    const QString stableKey = stableDeviceKey(boundary.userId);
    // Every text read holds private keys: all are wiped however this ends.
    struct Texts {
        std::optional<QString> session;
        std::optional<QString> stable;
        QString record;
        ~Texts()
        {
            wipeText(record);
            for (std::optional<QString>* text : {&session, &stable}) {
                if (*text) {
                    wipeText(**text);
                }
            }
        }
    } texts;
    texts.session = co_await m_secureStore->read(sessionKey);
    boundary.check();
    if (!isBlank(texts.session)) {
        texts.record = *texts.session;
    } else {
        texts.stable = co_await m_secureStore->read(stableKey);
        boundary.check();
        if (!isBlank(texts.stable)) {
            texts.record = *texts.stable;
        } else {
            // This user's session records only: another user's never serve.
            QMap<QString, QString> sessions =
                co_await m_secureStore->readAllWithPrefix(sessionDevicesPrefix(boundary.userId));
            boundary.check();
            for (auto it = sessions.begin(); it != sessions.end(); ++it) {
                if (texts.record.isEmpty() && !it->isEmpty()) {
                    texts.record = *it;
                }
                wipeText(*it);
            }
        }
    }
    if (texts.record.isEmpty()) {
        co_return std::nullopt;
    }
    std::optional<ChatDeviceKeyMaterial> material(ChatDeviceKeyMaterial::fromJson(storedObject(texts.record)));
    // Both entries end up holding the record; an entry that already does is
    // not written again, so the common path writes nothing.
    if (texts.session != texts.record) {
        co_await m_secureStore->write(sessionKey, texts.record);
        boundary.check();
    }
    if (!texts.stable) {
        texts.stable = co_await m_secureStore->read(stableKey);
        boundary.check();
    }
    if (texts.stable != texts.record) {
        co_await m_secureStore->write(stableKey, texts.record);
        boundary.check();
    }
    co_return material;
}

QCoro::Task<void> ChatE2EEV4Service::writeDevice(Boundary boundary, const ChatDeviceKeyMaterial& material)
{
    boundary.check();
    QString text = writeJsonString(material.toJson());
    const WipedTextOnExit wiped{text};
    co_await m_secureStore->write(deviceKey(boundary), text);
    boundary.check();
    co_await m_secureStore->write(stableDeviceKey(boundary.userId), text);
    boundary.check();
}

QCoro::Task<ChatDeviceKeyMaterial> ChatE2EEV4Service::requireDevice(Boundary boundary)
{
    std::optional<ChatDeviceKeyMaterial> material = co_await readDevice(boundary);
    boundary.check();
    if (!material) {
        throw ChatE2EEV4Exception(QStringLiteral("e2ee_v4_device_not_ready"));
    }
    co_return std::move(*material);
}

QCoro::Task<QString> ChatE2EEV4Service::requireDeviceId(Boundary boundary)
{
    ChatDeviceKeyMaterial material = co_await requireDevice(std::move(boundary));
    QString deviceId = material.deviceId();
    material.destroy();
    co_return deviceId;
}

QCoro::Task<std::optional<Ed25519KeyPair>> ChatE2EEV4Service::readAccountIdentity(qint64 userId)
{
    std::optional<QString> text = co_await m_secureStore->read(accountKey(userId));
    if (isBlank(text)) {
        co_return std::nullopt;
    }
    const WipedTextOnExit wiped{*text};
    co_return accountIdentityFromJson(storedObject(*text));
}

QCoro::Task<void> ChatE2EEV4Service::writeAccountIdentity(qint64 userId, const Ed25519KeyPair& identity)
{
    QString text = writeJsonString(accountIdentityJson(identity));
    const WipedTextOnExit wiped{text};
    co_await m_secureStore->write(accountKey(userId), text);
}

} // namespace vesk
