#pragma once

// The direct-message tests' fixture: devices A1 and A2 of user 7 and B1 of
// user 8 (B2 on demand), each with its own secure store, API client, token,
// service and lock runtime (each stands for another computer), all talking
// over TLS to one stateful fake of the encryption endpoints with its key log.

#include "core/crypto/chat_e2ee_v4_runtime.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"
#include "tests/core/crypto/e2ee_test_support.h"
#include "tests/support/core/fake_e2ee_endpoints.h"
#include "tests/support/fake_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace vesk::test {

inline constexpr qint64 kUserA = 7;
inline constexpr qint64 kUserB = 8;

struct DirectDevice {
    DirectDevice(qint64 userId, const QString& name, quint64 seed, const Clock& clock);

    [[nodiscard]] ChatE2EEV4Boundary boundary() const { return account.boundary(userId, session); }
    [[nodiscard]] std::function<bool()> isCurrent() const;
    // The stored key set (fails the test without one).
    [[nodiscard]] ChatDeviceKeyMaterial keySet() const;
    // The stored entries but the key log's checkpoint and the peer pins
    // (which key transparency keeps apart from any message).
    [[nodiscard]] QHash<QString, QString> messageEntries() const;

    qint64 userId;
    QString token;
    QString session;
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    SeededRandom random;
    std::shared_ptr<TolvaneApi> api;
    ChatE2EEV4Runtime runtime;
    std::unique_ptr<ChatE2EEV4Service> service;
    AccountSwitch account;
    QString deviceId;
};

class DirectMessagesTest : public ::testing::Test {
public:
    void SetUp() override;

    // Registers a new device of `userId` (its own account identity, or the
    // one of `sibling`'s account, joined through the recovery code).
    std::unique_ptr<DirectDevice> addDevice(qint64 userId, const QString& name, DirectDevice* sibling = nullptr);

    [[nodiscard]] ChatE2EEV4DirectBodyRequest request(DirectDevice& from, qint64 to, const QString& clientMessageId,
                                                      const QString& text,
                                                      const QString& thread = QStringLiteral("dm-1")) const;
    // The body, failing the test when the send fails.
    JsonObject send(DirectDevice& from, qint64 to, const QString& clientMessageId, const QString& text,
                    const QString& thread = QStringLiteral("dm-1"));
    [[nodiscard]] ChatE2EEV4ReceivedDirectMessage received(DirectDevice& at, const JsonObject& body,
                                                           qint64 senderUserId,
                                                           const QString& thread = QStringLiteral("dm-1")) const;
    // The text, or "none", or the failure's text.
    QString receive(DirectDevice& at, const JsonObject& body, qint64 senderUserId,
                    const QString& thread = QStringLiteral("dm-1"));
    QString receive(DirectDevice& at, ChatE2EEV4ReceivedDirectMessage message);

    FakeClock clock{Instant::fromMicros(1717243200123456)};
    FakeService fake;
    FakeE2eeEndpoints endpoints{fake};
    std::unique_ptr<DirectDevice> a1;
    std::unique_ptr<DirectDevice> a2;
    std::unique_ptr<DirectDevice> b1;

private:
    quint64 m_nextSeed = 0xD1;
};

// The envelope entry for `deviceId` of a body (recipient side, then sync side).
[[nodiscard]] JsonObject envelopeEntry(const JsonObject& body, const QString& deviceId);
// Its ratchet envelope's session and message number.
[[nodiscard]] QString entrySession(const JsonObject& entry);
[[nodiscard]] qint64 entryNumber(const JsonObject& entry);

} // namespace vesk::test
