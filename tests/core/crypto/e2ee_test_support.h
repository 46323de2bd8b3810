#pragma once

// What the encryption service's tests share: a service over the in-memory
// secure store, boundaries with a switch, device key sets, failure texts.

#include "core/crypto/chat_device_key_material.h"
#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"

#include <QString>

#include <functional>
#include <memory>

namespace vesk {
class TolvaneApi;
}

namespace vesk::test {

// The account a boundary captured stays current while `current` is true.
struct AccountSwitch {
    std::shared_ptr<bool> current = std::make_shared<bool>(true);

    [[nodiscard]] ChatE2EEV4Boundary boundary(qint64 userId, QString sessionId) const;
    void signOut() const { *current = false; }
};

class E2eeServiceFixture {
public:
    // Over an API client of `baseUrl` (nothing listens unless a test starts
    // a fake service there).
    explicit E2eeServiceFixture(QString baseUrl = QStringLiteral("https://api.vesk.test/api"));

    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    SeededRandom random{0xE2EE};
    FakeClock clock{Instant::fromMicros(1717243200123456)};
    std::shared_ptr<TolvaneApi> api;
    std::unique_ptr<ChatE2EEV4Service> service;
    AccountSwitch account;

    [[nodiscard]] ChatDeviceKeyMaterial newDevice();
    // The stored record of a device, as writeDevice writes it.
    [[nodiscard]] static QString recordOf(const ChatDeviceKeyMaterial& material);
};

// The failure's text form ("ChatE2EEV4Exception: stale_auth_context",
// "FormatException: invalid base64url", ...), or "no failure".
[[nodiscard]] QString failureText(const std::function<void()>& action);

template<typename T>
[[nodiscard]] QString failureOf(QCoro::Task<T> task)
{
    auto held = std::make_shared<QCoro::Task<T>>(std::move(task));
    return failureText([held] { static_cast<void>(blockingWait(std::move(*held))); });
}

} // namespace vesk::test
