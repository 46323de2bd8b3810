// The state owns one chat crypto service for its whole life, and the
// neutral chat part's clearing of temporary plaintext reaches its files.
#include "core/crypto/chat_crypto_service.h"
#include "core/state/app_state.h"
#include "core/state/app_state_services.h"
#include "core/state/chat/app_state_chat.h"
#include "core/storage/in_memory_preferences_store.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(AppStateChatCrypto, TheNeutralChatPartClearsTheServicesTemporaryPlaintext)
{
    QTemporaryDir folder;
    AppStateServices services;
    services.preferences = std::make_shared<InMemoryPreferencesStore>();
    services.secureStore = std::make_shared<InMemorySecureStore>();
    services.chatPlaintextFolder = [path = QFileInfo(folder.path()).canonicalFilePath()]() -> QCoro::Task<QString> {
        co_return path;
    };
    AppState state(std::move(services));
    ChatCryptoService& crypto = state.chatCrypto();
    EXPECT_EQ(state.sharedChatCrypto().get(), &crypto);

    const qint64 generation = crypto.temporaryPlaintextGeneration();
    const std::optional<QString> file = blockingWait(crypto.createTemporaryPlaintextFile(QStringLiteral("json"), generation));
    ASSERT_TRUE(file.has_value());
    ASSERT_TRUE(file->startsWith(folder.path()));
    QFile written(*file);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.close();
    EXPECT_TRUE(blockingWait(crypto.trackTemporaryPlaintext(*file, generation)));

    blockingWait(state.chat().clearTemporaryChatPlaintext(false));
    EXPECT_FALSE(QFile::exists(*file));
    EXPECT_EQ(crypto.temporaryPlaintextGeneration(), generation + 1);
}

} // namespace
} // namespace vesk
