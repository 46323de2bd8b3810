// Run: build/bench/bench_chunked_file. Whole-file encryption and decryption
// of a 256 MiB attachment on tmpfs (where the plaintext store lives) at the
// three chunk sizes in use, each next to what this machine's OpenSSL does
// alone: `openssl speed` for AES-256-GCM and SHA-256 at the same size gives
// the ceiling 1/(1/gcm + 1/sha) of a pass that seals and hashes every byte.
// Peak RSS growth is the high-water mark over the operation, reset before it,
// over the RSS once the allocator gave back what it kept from the run before;
// google-benchmark prints bytes_per_second in MiB/s, the table is in MB/s.
// openssl speed counts its own CPU time, so on a loaded machine the table
// also gives each operation per second of this process's CPU time (user and
// system: the copies to and from tmpfs count) next to the wall clock; as an
// encryption hashes and writes on threads of their own, and a decryption
// reads ahead on one, their CPU time exceeds the wall clock.
#include "core/crypto/chat_crypto_service.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "core/util/random_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

namespace {

using namespace vesk;

// VESK_BENCH_MIB shrinks the file for a run under callgrind.
const qint64 kFileSize = qEnvironmentVariableIntValue("VESK_BENCH_MIB") > 0
    ? qint64(qEnvironmentVariableIntValue("VESK_BENCH_MIB")) * 1024 * 1024
    : 256LL * 1024 * 1024;
const qint64 kChunks[] = {65'536, 262'144, 1'048'576};

// VmHWM or VmRSS of this process, in bytes.
qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
        }
    }
    return 0;
}

// User and system CPU seconds of the whole process (every thread).
double processCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// MB/s per (operation, chunk size): by the wall clock and by CPU time.
struct Figures {
    double wall = 0;
    double cpu = 0;
};
std::map<std::pair<char, qint64>, Figures>& figures()
{
    static std::map<std::pair<char, qint64>, Figures> all;
    return all;
}

void resetPeak()
{
    ::malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

struct Bench {
    QTemporaryDir folder{QStringLiteral("/dev/shm/vesk-bench-XXXXXX")};
    InMemorySecureStore store;
    FakeClock clock{Instant::fromSeconds(1'800'000'000)};
    FakeTimerSource timers{clock};
    SeededRandom random{3};
    ChatCryptoRuntime runtime;
    ChatCryptoService service{{store, clock, timers, random, runtime,
                               [this]() -> QCoro::Task<QString> { co_return QFileInfo(folder.path()).canonicalFilePath(); },
                               QCoreApplication::applicationPid()}};
    QString source = folder.filePath(QStringLiteral("source.bin"));

    Bench()
    {
        QFile file(source);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qsizetype i = 0; i < block.size(); ++i) {
            block[i] = char(i * 131 + 7);
        }
        for (qint64 written = 0; written < kFileSize; written += block.size()) {
            file.write(block);
        }
        file.close();
        // One run first: the worker thread and its allocator arena are set
        // up once per process, not per file.
        ChatEncryptedFileV4Payload warm = blockingWait(service.encryptFileV4(
            65'536, QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("video"), source));
        warm.destroyKey();
        QFile::remove(warm.encryptedFile);
    }

    static Bench& instance()
    {
        static Bench bench;
        return bench;
    }
};

void record(benchmark::State& state, char operation, double wall, double cpu, qint64 peak)
{
    const double bytes = double(state.iterations() * kFileSize);
    state.SetBytesProcessed(state.iterations() * kFileSize);
    state.counters["peak_rss_growth_kib"] = double(peak) / 1024;
    state.counters["cpu_MBps"] = cpu > 0 ? bytes / cpu / 1e6 : 0;
    figures()[{operation, state.range(0)}] = {wall > 0 ? bytes / wall / 1e6 : 0, cpu > 0 ? bytes / cpu / 1e6 : 0};
}

void encryptFile(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    qint64 peak = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusBytes("VmRSS:");
        const double cpuStart = processCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        ChatEncryptedFileV4Payload payload = blockingWait(bench.service.encryptFileV4(
            state.range(0), QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("video"), bench.source));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu += processCpuSeconds() - cpuStart;
        peak = std::max(peak, statusBytes("VmHWM:") - before);
        state.PauseTiming();
        payload.destroyKey();
        QFile::remove(payload.encryptedFile);
        state.ResumeTiming();
    }
    record(state, 'e', wall, cpu, peak);
}

void decryptFile(benchmark::State& state)
{
    Bench& bench = Bench::instance();
    ChatEncryptedFileV4Payload payload = blockingWait(bench.service.encryptFileV4(
        state.range(0), QStringLiteral("m"), QStringLiteral("c"), QStringLiteral("video"), bench.source));
    qint64 peak = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 before = statusBytes("VmRSS:");
        const double cpuStart = processCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        const std::optional<QString> plain = blockingWait(bench.service.decryptFileV4(
            payload.fileBinding, payload.fileKey.copy(), payload.encryptedFile, QStringLiteral("m"), QStringLiteral("c"),
            QStringLiteral("video"), QStringLiteral("mp4"), payload.nonceText));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        cpu += processCpuSeconds() - cpuStart;
        peak = std::max(peak, statusBytes("VmHWM:") - before);
        state.PauseTiming();
        if (!plain) {
            state.SkipWithError("decryption answered nothing");
            break;
        }
        blockingWait(bench.service.discardTemporaryPlaintext(*plain));
        state.ResumeTiming();
    }
    QFile::remove(payload.encryptedFile);
    record(state, 'd', wall, cpu, peak);
}

BENCHMARK(encryptFile)->Arg(65'536)->Arg(262'144)->Arg(1'048'576)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(decryptFile)->Arg(65'536)->Arg(262'144)->Arg(1'048'576)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Bytes per second of `openssl speed -evp <algorithm> -bytes <size> -mr`.
double opensslSpeed(const QString& algorithm, qint64 size)
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("speed"), QStringLiteral("-evp"), algorithm,
                                              QStringLiteral("-bytes"), QString::number(size), QStringLiteral("-mr"),
                                              QStringLiteral("-seconds"), QStringLiteral("2")});
    openssl.waitForFinished(120'000);
    for (const QByteArray& line : openssl.readAllStandardOutput().split('\n')) {
        if (line.startsWith("+F:")) {
            return line.split(':').last().toDouble();
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nchunk    gcm MB/s  sha MB/s  ceiling  op  wall MB/s  ratio  cpu MB/s  ratio\n");
    for (const qint64 chunk : kChunks) {
        const double gcm = opensslSpeed(QStringLiteral("aes-256-gcm"), chunk) / 1e6;
        const double sha = opensslSpeed(QStringLiteral("sha256"), chunk) / 1e6;
        const double ceiling = gcm > 0 && sha > 0 ? 1 / (1 / gcm + 1 / sha) : 0;
        for (const char operation : {'e', 'd'}) {
            const Figures f = figures()[{operation, chunk}];
            std::printf("%-8lld %9.1f %9.1f %8.1f  %s %10.1f %6.2f %9.1f %6.2f\n", static_cast<long long>(chunk),
                        gcm, sha, ceiling, operation == 'e' ? "enc" : "dec", f.wall,
                        ceiling > 0 ? f.wall / ceiling : 0, f.cpu, ceiling > 0 ? f.cpu / ceiling : 0);
        }
    }
    return 0;
}
