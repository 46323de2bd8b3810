// Each pair runs one of ours beside a plain reference in the same run.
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
#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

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

World& world()
{
    static World instance;
    return instance;
}

void BM_FileForUrl100MiB(benchmark::State& state)
{
    World& w = world();
    for (auto _ : state) {
        state.PauseTiming();
        blockingWait(w.cache->clear());
        state.ResumeTiming();
        if (!blockingWait(w.cache->fileForUrl(kLargeUrl))) {
            state.SkipWithError("download failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * (100 << 20));
}

void BM_CurlOutput100MiB(benchmark::State& state)
{
    World& w = world();
    const QString out = w.dir.filePath(QStringLiteral("curl.out"));
    for (auto _ : state) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--http1.1"), QStringLiteral("--cacert"),
                                            w.caFile, QStringLiteral("-o"), out, kLargeUrl});
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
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
    for (auto _ : state) {
        auto bytes = blockingWait(s.cache->readValidated(QStringLiteral("u"), s.uri, s.tag, [] { return true; }));
        if (!bytes) {
            state.SkipWithError("read failed");
            return;
        }
    }
}

void BM_SecureStoreRead(benchmark::State& state)
{
    Sealed& s = sealed();
    for (auto _ : state) {
        benchmark::DoNotOptimize(blockingWait(s.store->read(PostImageDiskCache::keyEntry(QStringLiteral("u")))));
    }
}

// The same file read and opened in a bare OpenSSL loop.
void BM_ReadAndAesGcmBare4MiB(benchmark::State& state)
{
    Sealed& s = sealed();
    const QString path = s.cache->imagePath(QStringLiteral("u"), s.uri);
    const QByteArray key = QByteArray::fromBase64(
        blockingWait(s.store->read(PostImageDiskCache::keyEntry(QStringLiteral("u"))))->toLatin1());
    QByteArray plain;
    for (auto _ : state) {
        QFile file(path);
        (void)file.open(QIODevice::ReadOnly);
        const QByteArray all = file.readAll();
        const qsizetype n = all.size() - 89 - 16;
        plain.resize(n);
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int len = 0;
        EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                           reinterpret_cast<const unsigned char*>(all.constData() + 77));
        EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(all.constData() + 89), int(n));
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<char*>(all.constData() + all.size() - 16));
        benchmark::DoNotOptimize(EVP_DecryptFinal_ex(ctx, nullptr, &len));
        EVP_CIPHER_CTX_free(ctx);
    }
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

void BM_DecodeJpegAtBudget(benchmark::State& state)
{
    const QString& path = bigJpeg();
    qint64 decoded = 0;
    for (auto _ : state) {
        const QImage image = decodeImageFileAt(path, QSize(1920, 1280));
        decoded = image.sizeInBytes();
    }
    state.counters["decoded_bytes"] = double(decoded);
}

void BM_DecodeJpegFullThenScaled(benchmark::State& state)
{
    const QString& path = bigJpeg();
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
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FreshFetch100KiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Prune10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListWithStat10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadValidated4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndAesGcmBare4MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SecureStoreRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DecodeJpegAtBudget)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpegFullThenScaled)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vesk

int main(int argc, char** argv)
{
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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
