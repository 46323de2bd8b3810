#pragma once

// The readiness, recovery and reset tests' fixture: the encryption service
// over the in-memory store, talking over TLS to the stateful fake of the
// service's encryption endpoints, as user 7.

#include "core/crypto/chat_e2ee_v4_ready_result.h"
#include "tests/core/crypto/e2ee_test_support.h"
#include "tests/support/core/fake_e2ee_endpoints.h"
#include "tests/support/fake_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Texts show as texts in the assertions' messages.
void PrintTo(const QString& text, std::ostream* out);

namespace vesk::test {

inline constexpr qint64 kUser = 7;

// The text form of the service's error with this code.
[[nodiscard]] inline QString failureCode(const char* code)
{
    return QStringLiteral("ChatE2EEV4Exception: ") + QString::fromLatin1(code);
}

// Public, so the tables of situations can arrange it.
class DeviceReadinessTest : public ::testing::Test, public E2eeServiceFixture {
public:
    using Endpoint = FakeE2eeEndpoints::Endpoint;
    using Fault = FakeE2eeEndpoints::Fault;

    DeviceReadinessTest();
    void SetUp() override;

    [[nodiscard]] std::function<bool()> isCurrent() const;
    [[nodiscard]] ChatE2EEV4Boundary boundary(const QString& session = QStringLiteral("session-a")) const;
    [[nodiscard]] QCoro::Task<ChatE2EEV4ReadyResult> ensureReady(const QString& session = QStringLiteral("session-a"));
    // The run's result; fails the test with the error text when it fails.
    [[nodiscard]] ChatE2EEV4ReadyResult ready(const QString& session = QStringLiteral("session-a"));
    // The run's failure text, or "no failure".
    [[nodiscard]] QString readyFailure(const QString& session = QStringLiteral("session-a"));

    [[nodiscard]] FakeE2eeEndpoints::UserState& served() { return endpoints.user(kUser); }
    [[nodiscard]] std::optional<QString> stored(const QString& key) const;
    [[nodiscard]] QString pendingCode(const QString& session = QStringLiteral("session-a")) const;
    // The stored account identity's public key as b64 (empty without one).
    [[nodiscard]] QString storedAccountKey() const;
    // The stored session device record's id (empty without one).
    [[nodiscard]] QString storedDeviceId(const QString& session = QStringLiteral("session-a")) const;
    [[nodiscard]] int storeWrites() const;

    FakeService fake;
    FakeE2eeEndpoints endpoints{fake};
};

} // namespace vesk::test
