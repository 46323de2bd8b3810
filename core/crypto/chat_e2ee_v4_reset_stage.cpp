// The identity reset's stage record and the status test that decides it.
// Plain code, no waits: the fuzz target reads stages here.
#include "core/crypto/chat_e2ee_v4_reset_stage.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/chat_e2ee_v4_values.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/crypto/secret_scratch.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"

namespace vesk {
namespace {

using crypto_detail::WipedOnExit;

[[noreturn]] void invalidStage()
{
    throw ChatE2EEV4Exception(QStringLiteral("invalid_e2ee_reset_stage"));
}

bool isNumber(const JsonValue& value, qint64 expected)
{
    if (value.isInt()) {
        return value.toInt() == expected;
    }
    return value.isDouble() && value.toDouble() == static_cast<double>(expected);
}

} // namespace

QString ChatE2EEV4ResetStage::accountPublicKey() const
{
    return b64(account.publicKey());
}

void ChatE2EEV4ResetStage::wipe() noexcept
{
    account.destroy();
    device.destroy();
    crypto_detail::wipeText(recoveryCode);
}

QString ChatE2EEV4ResetStage::text(qint64 userId, const Ed25519KeyPair& account, const ChatDeviceKeyMaterial& device,
                                   const QString& recoveryCode)
{
    return writeJsonString(JsonObject{
        {QStringLiteral("version"), kVersion},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("account"), ChatE2EEV4Service::accountIdentityJson(account)},
        {QStringLiteral("device"), device.toJson()},
        {QStringLiteral("recovery_code"), recoveryCode},
    });
}

std::optional<ChatE2EEV4ResetStage> ChatE2EEV4ResetStage::read(const QString& text, qint64 userId,
                                                               const JsonObject& status)
{
    std::optional<JsonValue> parsed;
    {
        QByteArray utf8 = text.toUtf8();
        const WipedOnExit wiped{utf8};
        parsed = tryParseJson(utf8);
    }
    if (!parsed || !parsed->isObject()) {
        invalidStage();
    }
    const JsonObject& stage = parsed->toObject();
    if (!isNumber(stage.value(u"version"), kVersion) || !isNumber(stage.value(u"user_id"), userId)) {
        invalidStage();
    }
    ChatE2EEV4ResetStage read{
        .account = ChatE2EEV4Service::accountIdentityFromJson(e2ee::map(stage.value(u"account"))),
        .device = ChatDeviceKeyMaterial::fromJson(e2ee::map(stage.value(u"device"))),
        .recoveryCode = {},
    };
    const QString accountKey = read.accountPublicKey();
    if (b64(read.device.accountIdentity().publicKey()) != accountKey) {
        read.wipe();
        invalidStage();
    }
    if (!statusMatches(status, accountKey, read.device.deviceId())) {
        read.wipe();
        return std::nullopt;
    }
    read.recoveryCode = fieldText(stage.value(u"recovery_code")).trimmed();
    if (read.recoveryCode.isEmpty()) {
        read.wipe();
        invalidStage();
    }
    return read;
}

bool ChatE2EEV4ResetStage::statusMatches(const JsonObject& status, const QString& accountPublicKey,
                                         const QString& deviceId)
{
    const JsonValue& registered = status.value(u"registered");
    if (!registered.isBool() || !registered.toBool()) {
        return false;
    }
    const QString serviceKey = fieldText(e2ee::map(status.value(u"account")).value(u"account_identity_public_key"));
    const QString serviceDevice = fieldText(e2ee::map(status.value(u"device")).value(u"id"));
    return serviceKey == accountPublicKey && serviceDevice == deviceId;
}

} // namespace vesk
