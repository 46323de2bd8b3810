// Each pair runs one of ours beside a plain reference in the same run.
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/media/cache/app_media_cache.h"
#include "core/media/cache/media_cache_files.h"
#include "core/media/local_image_decode.h"
#include "core/media/media_download_gate.h"
#include "core/media/post_image_disk_cache.h"
#include "core/storage/in_memory_secure_store.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/sha256.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/private_user_folders.h"
#include "tests/support/test_pki.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vesk {
namespace {

const QString kLargeUrl = QStringLiteral("https://media.vesk.test/video/large.mp4");
const QString kSmallUrl = QStringLiteral("https://media.vesk.test/img/small.jpg");

// One nginx, one folder and one cache for the whole run.
struct World {
    test::NginxPeer nginx{test::NginxPeer::Options{.host = QStringLiteral("media.vesk.test")}};
    QTemporaryDir dir;
    QString caFile;
    QtTimerSource timers;
    MediaDownloadGate gate{4};
    std::unique_ptr<AppMediaCache> cache;
    bool ready = false;

    World()
    {
        QString error;
        if (!nginx.start(&error)) {
            std::fprintf(stderr, "nginx: %s\n", qPrintable(error));
            return;
        }
        nginx.writeFile(QStringLiteral("video/large.mp4"), QByteArray(100 << 20, 'v'));
        nginx.writeFile(QStringLiteral("img/small.jpg"), QByteArray(100 << 10, 's'));
        caFile = dir.filePath(QStringLiteral("ca.pem"));
        QFile ca(caFile);
        ready = ca.open(QIODevice::WriteOnly) && ca.write(test::testPki().caCertificatePem()) > 0;
        ca.close();
        AppMediaCache::Options options;
        options.gate = &gate;
        options.timers = &timers;
        options.base = dir.filePath(QStringLiteral("cache"));
        cache = std::make_unique<AppMediaCache>(std::move(options));
    }
};

// Made at first use and ended before the application, whose network
// back-end the cache's sockets still need to close.
std::unique_ptr<World>& worldHolder()
{
    static std::unique_ptr<World> instance;
    return instance;
}

World& world()
{
    auto& instance = worldHolder();
    if (!instance) {
        instance = std::make_unique<World>();
    }
    return *instance;
}

void endWorld()
{
    worldHolder().reset();
}

// Writes back whatever earlier runs left dirty, so that no run pays for the
// write-back of another (nginx's files, curl's unsynced output) and each
// side is timed on its own writes only.
void settleDisk(const World& w)
{
    const int fd = ::open(QFile::encodeName(w.dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// Page faults and context switches of the whole process (every thread) per
// iteration: fresh pages and wake-ups cost time that counts no instructions.
class ProcessCounters {
public:
    ProcessCounters() { ::getrusage(RUSAGE_SELF, &m_start); }

    void report(benchmark::State& state) const
    {
        struct rusage end {};
        ::getrusage(RUSAGE_SELF, &end);
        const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
        state.counters["minflt"] = double(end.ru_minflt - m_start.ru_minflt) / n;
        state.counters["csw"] = double((end.ru_nvcsw + end.ru_nivcsw) - (m_start.ru_nvcsw + m_start.ru_nivcsw)) / n;
    }

private:
    struct rusage m_start {};
};

// The median of per-iteration wall times, in milliseconds: a preemption on
// the loaded machine moves a mean far more than it moves the median.
class IterationTimes {
public:
    void start() { m_started = std::chrono::steady_clock::now(); }
    void stop()
    {
        m_times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_started).count());
    }

    void report(benchmark::State& state)
    {
        if (m_times.empty()) {
            return;
        }
        std::sort(m_times.begin(), m_times.end());
        state.counters["p50_ms"] = m_times[m_times.size() / 2];
        state.counters["p10_ms"] = m_times[m_times.size() / 10];
        state.counters["p90_ms"] = m_times[m_times.size() * 9 / 10];
    }

private:
    std::chrono::steady_clock::time_point m_started;
    std::vector<double> m_times;
};

void BM_FileForUrl100MiB(benchmark::State& state)
{
    World& w = world();
    const ProcessCounters counters;
    IterationTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        blockingWait(w.cache->clear());
        settleDisk(w);
        state.ResumeTiming();
        times.start();
        if (!blockingWait(w.cache->fileForUrl(kLargeUrl))) {
            state.SkipWithError("download failed");
            return;
        }
        times.stop();
    }
    counters.report(state);
    times.report(state);
    state.SetBytesProcessed(state.iterations() * (100 << 20));
}

bool curlDownload(const World& w, const QString& out)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--http1.1"), QStringLiteral("--cacert"),
                                        w.caFile, QStringLiteral("-o"), out, kLargeUrl});
    return curl.waitForFinished(120000) && curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
}

// Two sides timed in turns within one run, the order swapped every
// iteration, so that the machine's load drifting between two separate runs
// does not end up in their ratio.
class SideBySide {
public:
    using Clock = std::chrono::steady_clock;

    template<typename Ours, typename Reference>
    bool measure(benchmark::State& state, std::int64_t iteration, Ours&& ours, Reference&& reference)
    {
        const auto timed = [](auto&& side, std::vector<double>& into) {
            const Clock::time_point start = Clock::now();
            const bool ok = side();
            into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            return ok;
        };
        const bool oursFirst = iteration % 2 == 0;
        bool ok = true;
        for (int turn = 0; turn < 2 && ok; ++turn) {
            ok = (turn == 0) == oursFirst ? timed(ours, m_ours) : timed(reference, m_reference);
            if (ok && turn == 0) {
                state.PauseTiming();
                m_between();
                state.ResumeTiming();
            }
        }
        return ok;
    }

    void setBetween(std::function<void()> between) { m_between = std::move(between); }

    // Times and ratios; `oursOverReference` false gives reference / ours, a
    // ratio of speeds.
    void report(benchmark::State& state, bool oursOverReference)
    {
        if (m_ours.empty() || m_ours.size() != m_reference.size()) {
            return;
        }
        const double oursMean = mean(m_ours);
        const double referenceMean = mean(m_reference);
        const double oursMedian = median(m_ours);
        const double referenceMedian = median(m_reference);
        state.counters["ours_ms"] = oursMean;
        state.counters["ref_ms"] = referenceMean;
        state.counters["ours_p50_ms"] = oursMedian;
        state.counters["ref_p50_ms"] = referenceMedian;
        state.counters["ratio"] = oursOverReference ? oursMean / referenceMean : referenceMean / oursMean;
        state.counters["ratio_p50"] = oursOverReference ? oursMedian / referenceMedian : referenceMedian / oursMedian;
    }

private:
    static double mean(const std::vector<double>& values)
    {
        double sum = 0;
        for (const double v : values) {
            sum += v;
        }
        return sum / double(values.size());
    }

    static double median(std::vector<double> values)
    {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::vector<double> m_ours;
    std::vector<double> m_reference;
    std::function<void()> m_between = [] {};
};

void BM_FileForUrlBesideCurl100MiB(benchmark::State& state)
{
    World& w = world();
    const QString out = w.dir.filePath(QStringLiteral("curl-beside.out"));
    SideBySide sides;
    sides.setBetween([&w] { settleDisk(w); });
    std::int64_t iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        blockingWait(w.cache->clear());
        settleDisk(w);
        state.ResumeTiming();
        const bool ok = sides.measure(
            state, iteration++, [&w] { return blockingWait(w.cache->fileForUrl(kLargeUrl)).has_value(); },
            [&w, &out] { return curlDownload(w, out); });
        if (!ok) {
            state.SkipWithError("a download failed");
            return;
        }
    }
    sides.report(state, false);
}

void BM_CurlOutput100MiB(benchmark::State& state)
{
    World& w = world();
    const QString out = w.dir.filePath(QStringLiteral("curl.out"));
    IterationTimes times;
    for (auto _ : state) {
        state.PauseTiming();
        settleDisk(w);
        state.ResumeTiming();
        times.start();
        if (!curlDownload(w, out)) {
            state.SkipWithError("curl failed");
            return;
        }
        times.stop();
    }
    times.report(state);
    state.SetBytesProcessed(state.iterations() * (100 << 20));
}

// curl does not sync what it wrote; the cache does before the rename. The
// same transfer plus one fsync shows what is left once durability is equal.
void BM_CurlOutputThenFsync100MiB(benchmark::State& state)
{
    World& w = world();
    const QString out = w.dir.filePath(QStringLiteral("curl-synced.out"));
    for (auto _ : state) {
        state.PauseTiming();
        settleDisk(w);
        state.ResumeTiming();
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--http1.1"), QStringLiteral("--cacert"),
                                            w.caFile, QStringLiteral("-o"), out, kLargeUrl});
        QFile written(out);
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0 || !written.open(QIODevice::ReadOnly)
            || ::fsync(written.handle()) != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * (100 << 20));
}

void BM_CacheHit(benchmark::State& state)
{
    World& w = world();
    blockingWait(w.cache->fileForUrl(kSmallUrl));
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.cache->cachedFileForUrl(kSmallUrl));
    }
}

void BM_FreshFetch100KiB(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        w.cache->evictUrl(kSmallUrl);
        benchmark::DoNotOptimize(blockingWait(w.cache->fileForUrl(kSmallUrl)));
    }
}

// A cache folder of 10 000 media files with their sidecars.
const QString& pruneFolder()
{
    static QTemporaryDir dir;
    static const QString folder = [] {
        for (int i = 0; i < 10000; ++i) {
            const QString name = sha256Hex(QString::number(i)) + QStringLiteral(".jpg");
            QFile media(dir.filePath(name));
            (void)media.open(QIODevice::WriteOnly);
            media.write("x");
            QFile sidecar(dir.filePath(media_cache::sidecarNameFor(name)));
            (void)sidecar.open(QIODevice::WriteOnly);
            sidecar.write(media_cache::sidecarBytes(1, media_cache::MediaKind::Image, qint64(i) * 1000000));
        }
        return dir.path();
    }();
    return folder;
}

void BM_Prune10000(benchmark::State& state)
{
    const QString& folder = pruneFolder();
    for (auto _ : state) {
        // A limit of 5000 bytes: half the files would go.
        benchmark::DoNotOptimize(media_cache::pruneVictims(folder, 5000));
    }
}

void BM_ListWithStat10000(benchmark::State& state)
{
    const QString& folder = pruneFolder();
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            struct stat info {};
            ::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &info);
            total += info.st_size;
        }
        benchmark::DoNotOptimize(total);
    }
}

struct Sealed {
    QTemporaryDir dir;
    std::shared_ptr<InMemorySecureStore> store = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<PostImageDiskCache> cache;
    QString tag = QStringLiteral("\"vesk-image-") + QString(64, QLatin1Char('d')) + QLatin1Char('"');
    QString uri = QStringLiteral("https://api.vesk.test/api/content-media/posts/1/original");

    Sealed()
    {
        cache = std::make_unique<PostImageDiskCache>(PostImageDiskCache::Options{store, nullptr, nullptr, dir.path()});
        blockingWait(cache->write(QStringLiteral("u"), uri, tag, QByteArray(4 << 20, 'i'), [] { return true; }));
    }
};

Sealed& sealed()
{
    static Sealed instance;
    return instance;
}

void BM_ReadValidated4MiB(benchmark::State& state)
{
    Sealed& s = sealed();
    const ProcessCounters counters;
    IterationTimes times;
    for (auto _ : state) {
        times.start();
        auto bytes = blockingWait(s.cache->readValidated(QStringLiteral("u"), s.uri, s.tag, [] { return true; }));
        times.stop();
        if (!bytes) {
            state.SkipWithError("read failed");
            return;
        }
    }
    counters.report(state);
    times.report(state);
}

void BM_SecureStoreRead(benchmark::State& state)
{
    Sealed& s = sealed();
    for (auto _ : state) {
        benchmark::DoNotOptimize(blockingWait(s.store->read(PostImageDiskCache::keyEntry(QStringLiteral("u")))));
    }
}

// The sealed file read and opened with OpenSSL alone: the reference.
bool bareReadAndOpen(const QString& path, const QByteArray& key, const QByteArray& aad)
{
    QFile file(path);
    (void)file.open(QIODevice::ReadOnly);
    const QByteArray all = file.readAll();
    const qsizetype n = all.size() - 89 - 16;
    // A fresh buffer, as any reader that hands out the bytes needs.
    QByteArray plain(n, Qt::Uninitialized);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(all.constData() + 77));
    EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(aad.constData()), int(aad.size()));
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                      reinterpret_cast<const unsigned char*>(all.constData() + 89), int(n));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<char*>(all.constData() + all.size() - 16));
    const bool opened = EVP_DecryptFinal_ex(ctx, nullptr, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    benchmark::DoNotOptimize(plain.data());
    return opened;
}

// What the sealed file authenticates beside its bytes: the folder, account,
// address and tag as a JSON array.
QByteArray sealedAad(const Sealed& s)
{
    return writeJson(JsonValue(JsonArray{JsonValue(QStringLiteral("vesk_post_images_v1")),
                                         JsonValue(QStringLiteral("u")), JsonValue(s.uri), JsonValue(s.tag)}));
}

QByteArray sealedKey(Sealed& s)
{
    return QByteArray::fromBase64(
        blockingWait(s.store->read(PostImageDiskCache::keyEntry(QStringLiteral("u"))))->toLatin1());
}

void BM_ReadValidatedBesideBare4MiB(benchmark::State& state)
{
    Sealed& s = sealed();
    const QString path = s.cache->imagePath(QStringLiteral("u"), s.uri);
    const QByteArray key = sealedKey(s);
    const QByteArray aad = sealedAad(s);
    SideBySide sides;
    std::int64_t iteration = 0;
    for (auto _ : state) {
        const bool ok = sides.measure(
            state, iteration++,
            [&s] {
                return blockingWait(s.cache->readValidated(QStringLiteral("u"), s.uri, s.tag, [] { return true; }))
                    .has_value();
            },
            [&path, &key, &aad] { return bareReadAndOpen(path, key, aad); });
        if (!ok) {
            state.SkipWithError("a read failed");
            return;
        }
    }
    sides.report(state, true);
}

// The same file read and opened in a bare OpenSSL loop.
void BM_ReadAndAesGcmBare4MiB(benchmark::State& state)
{
    Sealed& s = sealed();
    const QString path = s.cache->imagePath(QStringLiteral("u"), s.uri);
    const QByteArray key = sealedKey(s);
    const QByteArray aad = sealedAad(s);
    const ProcessCounters counters;
    IterationTimes times;
    for (auto _ : state) {
        times.start();
        const bool opened = bareReadAndOpen(path, key, aad);
        times.stop();
        if (!opened) {
            state.SkipWithError("the reference did not authenticate");
            return;
        }
    }
    counters.report(state);
    times.report(state);
}

const QString& bigJpeg()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("big.jpg"));
        QProcess::execute(QStringLiteral("ffmpeg"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                           QStringLiteral("-i"), QStringLiteral("testsrc2=size=6000x4000"), QStringLiteral("-frames:v"),
                           QStringLiteral("1"), QStringLiteral("-y"), file});
        return file;
    }();
    return path;
}

// What one decode adds to the resident set at its peak, in MiB, measured in
// a fresh child of this binary so that neither the other benchmarks' heap
// nor pages kept after a free blur it; -1 when the child failed.
double decodePeakMiB(const char* how)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--decode-peak"), QLatin1String(how), bigJpeg()});
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        return -1;
    }
    bool ok = false;
    const double mib = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? mib : -1;
}

QImage decodeAtBudget(const QString& path)
{
    return decodeImageFileAt(path, QSize(1920, 1280));
}

QImage decodeFullThenScaled(const QString& path)
{
    const QImage full = QImageReader(path).read();
    return full.scaled(1920, 1280, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void BM_DecodeJpegAtBudget(benchmark::State& state)
{
    const QString& path = bigJpeg();
    state.counters["peak_rss_mib"] = decodePeakMiB("budget");
    qint64 decoded = 0;
    for (auto _ : state) {
        const QImage image = decodeAtBudget(path);
        decoded = image.sizeInBytes();
    }
    state.counters["decoded_bytes"] = double(decoded);
}

void BM_DecodeJpegFullThenScaled(benchmark::State& state)
{
    const QString& path = bigJpeg();
    state.counters["peak_rss_mib"] = decodePeakMiB("full");
    qint64 decoded = 0;
    for (auto _ : state) {
        const QImage full = QImageReader(path).read();
        decoded = full.sizeInBytes();
        benchmark::DoNotOptimize(full.scaled(1920, 1280, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    state.counters["decoded_bytes"] = double(decoded);
}

BENCHMARK(BM_FileForUrl100MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlOutput100MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_CurlOutputThenFsync100MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FileForUrlBesideCurl100MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FreshFetch100KiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Prune10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListWithStat10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadValidated4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndAesGcmBare4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadValidatedBesideBare4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SecureStoreRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DecodeJpegAtBudget)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpegFullThenScaled)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seconds per iteration of every benchmark that ran, for the ratios.
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so a saved log stays plain text.
    RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration && run.iterations > 0) {
                m_seconds[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
                if (const auto median = run.counters.find("p50_ms"); median != run.counters.end()) {
                    m_medians[run.benchmark_name()] = median->second.value;
                }
                for (const char* name : {"ratio", "ratio_p50"}) {
                    if (const auto ratio = run.counters.find(name); ratio != run.counters.end()) {
                        m_sideBySide[run.benchmark_name() + " " + name] = ratio->second.value;
                    }
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // ours / reference as a ratio of speeds or of times, against its bound.
    void printRatios() const
    {
        struct Ratio {
            const char* what;
            const char* numerator;
            const char* denominator;
            double bound;
            bool atLeast;
        };
        const Ratio ratios[] = {
            {"fileForUrl throughput / curl -o throughput", "BM_CurlOutput100MiB/iterations:5/real_time",
             "BM_FileForUrl100MiB/iterations:5/real_time", 0.8, true},
            {"fileForUrl throughput / curl -o + fsync throughput", "BM_CurlOutputThenFsync100MiB/iterations:5/real_time",
             "BM_FileForUrl100MiB/iterations:5/real_time", 0, true},
            {"readValidated time / bare OpenSSL read+GCM time", "BM_ReadValidated4MiB/real_time",
             "BM_ReadAndAesGcmBare4MiB/real_time", 1.5, false},
            {"full decode+scaled time / decode at budget time", "BM_DecodeJpegFullThenScaled/real_time",
             "BM_DecodeJpegAtBudget/real_time", 2.0, true},
            {"prune of 10 000 time / listing with stat time", "BM_Prune10000/real_time",
             "BM_ListWithStat10000/real_time", 0, true},
            {"fresh fetch time / cache hit time", "BM_FreshFetch100KiB/real_time", "BM_CacheHit/real_time", 0, true},
        };
        std::printf("\nratios (of mean times; median of iterations where both have one):\n");
        for (const Ratio& r : ratios) {
            const auto top = m_seconds.find(r.numerator);
            const auto bottom = m_seconds.find(r.denominator);
            if (top == m_seconds.end() || bottom == m_seconds.end() || bottom->second <= 0) {
                std::printf("  %-50s   (not run)\n", r.what);
                continue;
            }
            const auto topMedian = m_medians.find(r.numerator);
            const auto bottomMedian = m_medians.find(r.denominator);
            if (topMedian != m_medians.end() && bottomMedian != m_medians.end() && bottomMedian->second > 0) {
                std::printf("  %-50s %8.2f  median\n", r.what, topMedian->second / bottomMedian->second);
            }
            const double value = top->second / bottom->second;
            if (r.bound > 0) {
                const bool met = r.atLeast ? value >= r.bound : value <= r.bound;
                std::printf("  %-50s %8.2f  (want %s %.1f: %s)\n", r.what, value, r.atLeast ? ">=" : "<=", r.bound,
                            met ? "met" : "NOT met");
            } else {
                std::printf("  %-50s %8.2f\n", r.what, value);
            }
        }
        struct Turns {
            const char* what;
            const char* run;
            double bound;
            bool atLeast;
        };
        const Turns turns[] = {
            {"fileForUrl / curl -o throughput, in turns", "BM_FileForUrlBesideCurl100MiB/iterations:6/real_time", 0.8,
             true},
            {"readValidated / bare OpenSSL time, in turns", "BM_ReadValidatedBesideBare4MiB/real_time", 1.5, false},
        };
        for (const Turns& t : turns) {
            const auto mean = m_sideBySide.find(std::string(t.run) + " ratio");
            const auto median = m_sideBySide.find(std::string(t.run) + " ratio_p50");
            if (mean == m_sideBySide.end() || median == m_sideBySide.end()) {
                std::printf("  %-50s   (not run)\n", t.what);
                continue;
            }
            for (const auto& [label, value] : {std::pair{"mean", mean->second}, std::pair{"median", median->second}}) {
                const bool met = t.atLeast ? value >= t.bound : value <= t.bound;
                std::printf("  %-50s %8.2f  %-6s (want %s %.1f: %s)\n", t.what, value, label, t.atLeast ? ">=" : "<=",
                            t.bound, met ? "met" : "NOT met");
            }
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_medians;
    std::map<std::string, double> m_sideBySide;
};

// The child of decodePeakMiB: one decode, then the growth of the peak.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').front().toLongLong();
        }
    }
    return -1;
}

int decodePeakChild(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString how = QString::fromLocal8Bit(argv[2]);
    const QString path = QString::fromLocal8Bit(argv[3]);
    // The image plugins load before the peak is reset.
    (void)QImageReader(path).size();
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1) {
        return 2;
    }
    reset.close();
    const qint64 before = statusKiB("VmRSS");
    const QImage image = how == QLatin1String("budget") ? decodeAtBudget(path) : decodeFullThenScaled(path);
    const qint64 peak = statusKiB("VmHWM");
    if (image.isNull() || before < 0 || peak < 0) {
        return 3;
    }
    std::printf("%.1f\n", double(peak - before) / 1024.0);
    return 0;
}

} // namespace
} // namespace vesk

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--decode-peak") == 0) {
        return vesk::decodePeakChild(argc, argv);
    }
    // Before any thread: the loopback peers stay in a private namespace.
    if (!vesk::test::isolateProcess()) {
        std::fprintf(stderr, "cannot isolate: %s\n", vesk::test::isolationSkipReason().c_str());
        return 125;
    }
    const vesk::test::PrivateUserFolders folders;
    QGuiApplication application(argc, argv);
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({vesk::test::testPki().caCertificate()});
    QSslConfiguration::setDefaultConfiguration(configuration);
    benchmark::Initialize(&argc, argv);
    vesk::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    vesk::endWorld();
    return 0;
}
