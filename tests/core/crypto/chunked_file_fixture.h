#pragma once

// A chat crypto service whose temporary folder and plaintext store lie in
// a fresh folder on tmpfs, with files written and read back whole.

#include "core/crypto/chat_crypto_service.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk::test {

class ChunkedFileFixture : public ::testing::Test {
protected:
    ChunkedFileFixture();

    [[nodiscard]] QString writeSource(const QByteArray& bytes, const QString& name = QStringLiteral("source.bin"));
    [[nodiscard]] static QByteArray readAll(const QString& path);
    // The encrypted files of the temporary folder.
    [[nodiscard]] QStringList encryptedFiles() const;
    // The plaintext files under the store's container.
    [[nodiscard]] QStringList plaintextFiles() const;
    [[nodiscard]] ChatEncryptedFileV4Payload encrypt(const QByteArray& plain, qint64 chunkSize,
                                                     const QString& type = QStringLiteral("file"));
    [[nodiscard]] std::optional<QString> decrypt(const ChatEncryptedFileV4Payload& payload,
                                                 const JsonObject& binding, const QString& extension = {});

    QTemporaryDir folder{QStringLiteral("/dev/shm/vesk-chunked-XXXXXX")};
    InMemorySecureStore store;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    SeededRandom random{11};
    ChatCryptoRuntime runtime;
    ChatCryptoService service;
};

// Deterministic bytes of a size, different per seed.
[[nodiscard]] QByteArray seededBytes(qsizetype size, quint32 seed);

} // namespace vesk::test
