#pragma once

#include "core/json/json_value.h"
#include "core/util/errors.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vesk {

// A failed key transparency check, by its code ("key_transparency_...",
// "invalid_key_transparency_..."). Only "key_transparency_signing_key_mismatch"
// carries key identifiers: the configured release key's (expected) and the
// checkpoint's (actual). The text form holds the code, which the chat
// screens look for.
class ChatKeyTransparencyException : public VeskError {
public:
    explicit ChatKeyTransparencyException(QString code, QString expectedKeyId = {}, QString actualKeyId = {});

    [[nodiscard]] const QString& code() const noexcept { return message(); }
    [[nodiscard]] const QString& expectedKeyId() const noexcept { return m_expectedKeyId; }
    [[nodiscard]] const QString& actualKeyId() const noexcept { return m_actualKeyId; }
    // "ChatKeyTransparencyException: <code>"
    [[nodiscard]] QString toString() const override;

private:
    QString m_expectedKeyId;
    QString m_actualKeyId;
};

// A signed tree head of the key log, as read: nothing is validated here.
struct ChatKeyTransparencyCheckpoint {
    static constexpr QStringView kContext = u"vesk-chat-key-transparency-checkpoint-v1";

    qint64 version = -1;
    QString context;
    qint64 treeSize = -1;
    QString rootHash;
    QString previousRootHash;
    QString signingPublicKey;
    QString signingKeyId;
    qint64 issuedAt = -1;
    QString signature;

    // `version` only when an integer, the sizes and times integers or
    // decimal texts (else -1), the texts as their text forms.
    [[nodiscard]] static ChatKeyTransparencyCheckpoint fromJson(const JsonObject& json);
    // What the signature covers, in its canonical JSON: everything but the
    // signing key and the signature.
    [[nodiscard]] JsonObject signedPayload() const;
    // The signed payload, then `signing_public_key` and `signature`.
    [[nodiscard]] JsonObject toJson() const;
};

// Checks a peer's log entry against a signed checkpoint, and the checkpoint
// against the last one this account verified: the Merkle proofs of
// RFC 9162 section 2.1 over SHA-256, Ed25519 signatures by the release key.
// Pure computation: callers wait on nothing.
class ChatKeyTransparencyVerifier {
public:
    static constexpr QStringView kLeafContext = u"vesk-chat-key-transparency-leaf-v1";

    // `releaseKey`: the pinned checkpoint signing key as base64url text;
    // blank when the build has none.
    explicit ChatKeyTransparencyVerifier(QString releaseKey);

    [[nodiscard]] const QString& releaseKey() const noexcept { return m_releaseKey; }

    // The response's checkpoint once every check holds; throws
    // ChatKeyTransparencyException with the first failure.
    [[nodiscard]] ChatKeyTransparencyCheckpoint verify(const QString& expectedFingerprint,
                                                       const QString& expectedPublicKey, qint64 userId,
                                                       const std::optional<ChatKeyTransparencyCheckpoint>& stored,
                                                       const JsonObject& response) const;

    // The first 22 characters of the base64url SHA-256 of the key's 32
    // bytes; "invalid" for a text that is not one.
    [[nodiscard]] static QString publicKeyId(QStringView publicKey);
    // SHA-256 of 0x00 and the leaf's canonical JSON, as base64url.
    [[nodiscard]] static QString hashLeaf(const JsonObject& leaf);

    // RFC 9162 section 2.1.3.2: the audit path of leaf `index` in a tree of
    // `treeSize` leaves leads from `leafHash` to `rootHash`.
    [[nodiscard]] static bool verifyInclusion(const QByteArray& rootHash, const QByteArray& leafHash, qint64 index,
                                              const QStringList& path, qint64 treeSize);
    // RFC 9162 section 2.1.4.2: the tree of `oldSize` leaves is a prefix of
    // the one of `newSize`.
    [[nodiscard]] static bool verifyConsistency(const QByteArray& newRoot, qint64 newSize, const QByteArray& oldRoot,
                                                qint64 oldSize, const QStringList& path);

private:
    [[nodiscard]] static ChatKeyTransparencyCheckpoint verifiedCheckpoint(const JsonObject& json);

    QString m_releaseKey;
};

} // namespace vesk
