// A stored identity reset stage, read against a fixed device status that
// shows the corpus's identity and device registered: every input is
// discarded, refused with the stage's or a record's error, or read into a
// stage that agrees with the status and writes a text that reads back to it.
#include "core/api/manifest/base64url.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_reset_stage.h"
#include "core/crypto/primitives/ed25519.h"
#include "core/util/errors.h"
#include "core/util/sha256.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr qint64 kUser = 42;

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "reset stage fuzz: %s\n", what);
        std::abort();
    }
}

const vesk::JsonObject& fixedStatus()
{
    static const vesk::JsonObject status = [] {
        const QByteArray seed = vesk::sha256(QByteArrayLiteral("vesk fuzz identity"));
        const QString key = vesk::b64(vesk::Ed25519KeyPair::fromSeed(seed).publicKey());
        return vesk::JsonObject{
            {QStringLiteral("registered"), true},
            {QStringLiteral("account"), vesk::JsonObject{{QStringLiteral("account_identity_public_key"), key}}},
            {QStringLiteral("device"),
             vesk::JsonObject{{QStringLiteral("id"), QStringLiteral("5f0c6e1a-4b7d-4c1e-9a3f-0e8d2b6c7a41")}}},
        };
    }();
    return status;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vesk;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const JsonObject& status = fixedStatus();
    try {
        std::optional<ChatE2EEV4ResetStage> stage = ChatE2EEV4ResetStage::read(text, kUser, status);
        if (!stage) {
            return 0;
        }
        const QString key = stage->accountPublicKey();
        check(ChatE2EEV4ResetStage::statusMatches(status, key, stage->device.deviceId()),
              "a stage read that the status does not show");
        check(b64(stage->device.accountIdentity().publicKey()) == key, "a stage whose keys disagree");
        check(!stage->recoveryCode.isEmpty() && stage->recoveryCode == stage->recoveryCode.trimmed(),
              "a stage without a code");
        const QString written = ChatE2EEV4ResetStage::text(kUser, stage->account, stage->device, stage->recoveryCode);
        std::optional<ChatE2EEV4ResetStage> again = ChatE2EEV4ResetStage::read(written, kUser, status);
        check(again && again->accountPublicKey() == key && again->device.deviceId() == stage->device.deviceId()
                  && again->recoveryCode == stage->recoveryCode,
              "a stage that does not read back from its own text");
        bool refused = false;
        try {
            static_cast<void>(ChatE2EEV4ResetStage::read(written, kUser + 1, status));
        } catch (const ChatE2EEV4Exception&) {
            refused = true;
        }
        check(refused, "a stage read for another user");
        stage->wipe();
        check(stage->account.isDestroyed() && stage->device.isDestroyed() && stage->recoveryCode.isEmpty(),
              "a stage left unwiped");
    } catch (const ChatE2EEV4Exception&) {
    } catch (const FormatError&) {
    }
    return 0;
}
