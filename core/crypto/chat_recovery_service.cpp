#include "core/crypto/chat_recovery_service.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>

namespace vesk {
namespace {

// Runs `work` on the global thread pool; its value or its exception comes
// back on the event loop (QFuture alone would turn our errors into
// QUnhandledException).
template<typename T, typename Work>
QCoro::Task<T> onWorker(Work work)
{
    struct Outcome {
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto job = [work = std::move(work)]() {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    };
    QFuture<std::shared_ptr<Outcome>> future = QtConcurrent::run(std::move(job));
    std::shared_ptr<Outcome> outcome = co_await future;
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return std::move(*outcome->value);
}

} // namespace

QCoro::Task<ChatRecoveryCreateResult> ChatRecoveryService::createEnvelope(const Ed25519KeyPair& identity,
                                                                          qint64 userId)
{
    // HKDF only, quick: no worker needed.
    co_return createEnvelopeNow(identity, userId, m_random);
}

QCoro::Task<Ed25519KeyPair> ChatRecoveryService::openEnvelope(QString publicKeyText, ChatRecoveryEnvelope envelope,
                                                              const ChatRecoverySecret& secret, qint64 userId) const
{
    // The worker gets a copy of its own; a destroyed secret stays destroyed.
    auto ownSecret = std::make_shared<ChatRecoverySecret>(secret.isDestroyed() ? ChatRecoverySecret()
                                                                               : ChatRecoverySecret(secret.bytes()));
    auto work = [publicKeyText = std::move(publicKeyText), envelope = std::move(envelope), ownSecret, userId] {
        return openEnvelopeNow(publicKeyText, envelope, *ownSecret, userId);
    };
    Ed25519KeyPair identity = co_await onWorker<Ed25519KeyPair>(std::move(work));
    co_return identity;
}

} // namespace vesk
