// One pair: our relay beside a direct download from the same nginx.
#include "core/api/tolvane_api.h"
#include "core/media/media_download_gate.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/relay/content_media_relay.h"
#include "core/media/video_network_estimate.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/clock.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/private_user_folders.h"
#include "tests/support/test_pki.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace vesk {
namespace {

constexpr qint64 kSize = qint64(64) << 20;
const QString kFolder = QStringLiteral("api/content-media/shorts/0f8fad5b-d9cb-469f-a165-70867728950e/transcoded/");

class BenchApi final : public TolvaneApi {
public:
    static TolvaneApiOptions options()
    {
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.requestTimeoutMicros = 120'000'000;
        return options;
    }
    explicit BenchApi(Tag tag) : TolvaneApi(tag, options()) {}
    static std::shared_ptr<BenchApi> make() { return std::make_shared<BenchApi>(Tag()); }
};

struct World {
    test::NginxPeer nginx;
    QTemporaryDir dir;
    QString caFile;
    std::shared_ptr<TolvaneApi> api = BenchApi::make();
    SystemClock clock;
    QtTimerSource timers;
    MediaDownloadGate gate{4};
    VideoNetworkEstimate estimate;
    std::shared_ptr<ContentMediaRelay> relay;

    World()
    {
        QString error;
        if (!nginx.start(&error)) {
            std::fprintf(stderr, "nginx: %s\n", qPrintable(error));
            return;
        }
        nginx.writeFile(kFolder + QStringLiteral("hls/master.m3u8"), "#EXTM3U\n");
        nginx.writeFile(kFolder + QStringLiteral("feed_hd.mp4"), QByteArray(kSize, 'v'));
        caFile = dir.filePath(QStringLiteral("ca.pem"));
        QFile ca(caFile);
        if (!ca.open(QIODevice::WriteOnly) || ca.write(test::testPki().caCertificatePem()) <= 0) {
            return;
        }
        ca.close();
        api->setToken(QStringLiteral("bench"));
        ContentMediaLease::Options leaseOptions{[] { return true; }, false};
        leaseOptions.foregroundPlayback = [] { return true; };
        ContentMediaRelay::Options options;
        options.lease = std::make_shared<ContentMediaLease>(
            ContentMediaLeaseServices{api, &gate, &estimate, &timers, &clock}, std::move(leaseOptions));
        options.upstream = QUrl(QStringLiteral("https://api.vesk.test/") + kFolder + QStringLiteral("hls/master.m3u8"));
        options.apiBase = QUrl(QStringLiteral("https://api.vesk.test/api"));
        options.timers = &timers;
        try {
            relay = blockingWait(ContentMediaRelay::start(options));
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "relay: %s\n", failure.what());
        }
    }
};

World& world()
{
    static World instance;
    return instance;
}

// curl to /dev/null while this thread's loop keeps serving the relay.
bool download(const QStringList& arguments)
{
    QProcess curl;
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("--fail"),
                                                   QStringLiteral("-o"), QStringLiteral("/dev/null")} + arguments);
    if (curl.state() != QProcess::NotRunning) {
        loop.exec();
    }
    return curl.exitStatus() == QProcess::NormalExit && curl.exitCode() == 0;
}

void BM_RelayDownload64MiB(benchmark::State& state)
{
    World& w = world();
    if (!w.relay) {
        state.SkipWithError("no relay");
        return;
    }
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(w.relay->port()) +
                        w.relay->uri().path().section(u'/', 1, 1) + u'/' + kFolder + QStringLiteral("feed_hd.mp4");
    for (auto _ : state) {
        if (!download({url})) {
            state.SkipWithError("curl through the relay failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

void BM_DirectDownload64MiB(benchmark::State& state)
{
    World& w = world();
    const QString url = QStringLiteral("https://api.vesk.test/") + kFolder + QStringLiteral("feed_hd.mp4");
    for (auto _ : state) {
        if (!download({QStringLiteral("--http1.1"), QStringLiteral("--cacert"), w.caFile, url})) {
            state.SkipWithError("direct curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSize);
}

// Closes what the run opened while the application still exists.
void closeWorld()
{
    World& w = world();
    if (w.relay) {
        blockingWait(w.relay->close());
        w.relay.reset();
    }
    w.api->close();
}

BENCHMARK(BM_RelayDownload64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_DirectDownload64MiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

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
    QCoreApplication application(argc, argv);
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates({vesk::test::testPki().caCertificate()});
    QSslConfiguration::setDefaultConfiguration(configuration);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    vesk::closeWorld();
    return 0;
}
