// Run: build/bench/bench_crypto. The recovery key derivation as an envelope
// opening runs it: HKDF for envelopes made now, Argon2id (64 MiB, 3 passes)
// for older ones, which is why the opening runs on a worker.
#include "core/crypto/chat_recovery_service.h"

#include <benchmark/benchmark.h>

namespace {

void derive(benchmark::State& state, const vesk::JsonObject& descriptor)
{
    const QByteArray secret(32, '\x5a');
    const QByteArray salt(32, '\x11');
    for (auto _ : state) {
        vesk::SecureBytes key = vesk::ChatRecoveryService::derive(secret, salt, descriptor);
        benchmark::DoNotOptimize(key.data());
    }
}

void BM_RecoveryKdfHkdf(benchmark::State& state)
{
    derive(state, vesk::ChatRecoveryEnvelope::currentDescriptor());
}
BENCHMARK(BM_RecoveryKdfHkdf)->Unit(benchmark::kMicrosecond);

void BM_RecoveryKdfArgon2id(benchmark::State& state)
{
    derive(state, vesk::ChatRecoveryEnvelope::argon2idDescriptor());
}
BENCHMARK(BM_RecoveryKdfArgon2id)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
