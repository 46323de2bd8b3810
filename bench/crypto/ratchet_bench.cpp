// The pairwise ratchet's costs: one message each way, a message that
// brings a DH step, and the worst single decryption the limits allow (a
// gap of 1000 onto a store that already holds 1000 keys, so 1000 are
// derived, stored and the oldest evicted).
#include "core/crypto/chat_double_ratchet.h"
#include "core/crypto/primitives/x25519.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vesk;

struct Session {
    SeededRandom random{99};
    FakeClock clock{Instant::fromMicros(1717243200000000)};
    ChatDoubleRatchet ratchet{random, clock};
    SecureBytes secret = SecureBytes::random(random, 32);
    X25519KeyPair preKey = X25519KeyPair::generate(random);
    ChatDoubleRatchetState alice = ratchet.initializeInitiator(QStringLiteral("a"), QStringLiteral("b"),
                                                               preKey.publicKey(), QStringLiteral("s"), secret);
    ChatDoubleRatchetState bob =
        ratchet.initializeResponder(QStringLiteral("b"), preKey, QStringLiteral("a"), QStringLiteral("s"), secret);

    std::vector<ChatRatchetEnvelope> send(int count)
    {
        std::vector<ChatRatchetEnvelope> sent;
        for (int i = 0; i < count; ++i) {
            ChatRatchetEncryptResult result = ratchet.encrypt("ad", QByteArray(1024, 'x'), alice);
            alice = std::move(result.state);
            sent.push_back(std::move(result.envelope));
        }
        return sent;
    }
};

void BM_RatchetEncrypt1KiB(benchmark::State& state)
{
    Session session;
    for (auto _ : state) {
        ChatRatchetEncryptResult result = session.ratchet.encrypt("ad", QByteArray(1024, 'x'), session.alice);
        benchmark::DoNotOptimize(result.envelope.ciphertext.data());
    }
}
BENCHMARK(BM_RatchetEncrypt1KiB)->Unit(benchmark::kMicrosecond);

void BM_RatchetDecryptInChain(benchmark::State& state)
{
    Session session;
    const std::vector<ChatRatchetEnvelope> sent = session.send(2);
    const ChatDoubleRatchetState afterFirst = session.ratchet.decrypt("ad", sent[0], session.bob).state;
    for (auto _ : state) {
        ChatRatchetDecryptResult result = session.ratchet.decrypt("ad", sent[1], afterFirst);
        benchmark::DoNotOptimize(result.plaintext.data());
    }
}
BENCHMARK(BM_RatchetDecryptInChain)->Unit(benchmark::kMicrosecond);

void BM_RatchetDecryptWithDhStep(benchmark::State& state)
{
    Session session;
    const std::vector<ChatRatchetEnvelope> sent = session.send(1);
    for (auto _ : state) {
        ChatRatchetDecryptResult result = session.ratchet.decrypt("ad", sent[0], session.bob);
        benchmark::DoNotOptimize(result.plaintext.data());
    }
}
BENCHMARK(BM_RatchetDecryptWithDhStep)->Unit(benchmark::kMicrosecond);

void BM_RatchetDecryptWorstGap(benchmark::State& state)
{
    Session session;
    const std::vector<ChatRatchetEnvelope> sent = session.send(2002);
    const ChatDoubleRatchetState holding = session.ratchet.decrypt("ad", sent[1000], session.bob).state;
    for (auto _ : state) {
        ChatRatchetDecryptResult result = session.ratchet.decrypt("ad", sent[2001], holding);
        benchmark::DoNotOptimize(result.plaintext.data());
    }
    state.counters["kept"] = double(session.ratchet.decrypt("ad", sent[2001], holding).state.skippedMessageKeys().size());
}
BENCHMARK(BM_RatchetDecryptWorstGap)->Unit(benchmark::kMillisecond);

} // namespace
