// Cloud drafts through the service: the sealing itself is ChatCloudDraft;
// here the account identity is read for it and wiped after.
#include "core/crypto/chat_cloud_draft.h"
#include "core/crypto/chat_e2ee_v4_exception.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/crypto/primitives/ed25519.h"

namespace vesk {
namespace {

Ed25519KeyPair requireIdentity(std::optional<Ed25519KeyPair>& identity)
{
    if (!identity) {
        throw ChatE2EEV4Exception(QStringLiteral("draft_encryption_key_unavailable"));
    }
    return std::move(*identity);
}

} // namespace

QCoro::Task<JsonObject> ChatE2EEV4Service::encryptCloudDraft(JsonObject draft, QString conversationId, qint64 userId)
{
    std::optional<Ed25519KeyPair> read = co_await readAccountIdentity(userId);
    // Wiped by its own destructor on every path; destroyed at once on this one.
    Ed25519KeyPair identity = requireIdentity(read);
    JsonObject sealed = ChatCloudDraft::seal(draft, conversationId, userId, identity, m_random);
    identity.destroy();
    co_return sealed;
}

QCoro::Task<JsonObject> ChatE2EEV4Service::decryptCloudDraft(JsonObject sealed, QString conversationId, qint64 userId)
{
    ChatCloudDraft::requireSupportedVersion(sealed);
    std::optional<Ed25519KeyPair> read = co_await readAccountIdentity(userId);
    Ed25519KeyPair identity = requireIdentity(read);
    JsonObject draft = ChatCloudDraft::open(sealed, conversationId, userId, identity);
    identity.destroy();
    co_return draft;
}

} // namespace vesk
