// One pair: our relay beside a direct download from the same nginx.
#include "core/api/tolvane_api.h"
#include "core/media/media_download_gate.h"
#include "core/media/playback/content_media_lease.h"
#include "core/media/relay/content_media_relay.h"
#include "core/media/video_network_estimate.h"
#include "core/util/async/blocking_wait.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/clock.h"
#include "engine/allocator_settings.h"
#include "tests/support/network_isolation.h"
#include "tests/support/nginx_peer.h"
#include "tests/support/private_user_folders.h"
#include "tests/support/test_pki.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QProcess>
#include <QSet>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>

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

// wrk's Lua script: each request takes the next segment path in turn.
QByteArray rotatingScript(const QStringList& paths)
{
    QByteArray script = "local paths = {";
    for (const QString& path : paths) {
        script += '"' + path.toLatin1() + "\",";
    }
    script += "}\nlocal i = 0\nrequest = function()\n  i = i % #paths + 1\n  return wrk.format(\"GET\", paths[i])\nend\n";
    return script;
}

// "Transfer/sec:    123.45MB" in MB/s.
double transferRate(const QByteArray& output)
{
    const qsizetype at = output.indexOf("Transfer/sec:");
    if (at < 0) {
        return 0;
    }
    QByteArray value = output.sliced(at + 13).split('\n').first().trimmed();
    double scale = 1.0;
    if (value.endsWith("GB")) {
        scale = 1024;
    } else if (value.endsWith("KB")) {
        scale = 1.0 / 1024;
    } else if (value.endsWith("B") && !value.endsWith("MB")) {
        scale = 1.0 / 1048576;
    }
    while (!value.isEmpty() && !(value.back() >= '0' && value.back() <= '9')) {
        value.chop(1);
    }
    return value.toDouble() * scale;
}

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
    QStringList segments; // paths below the folder, e.g. "hls/segment_00000.ts"

    // 60 s of 1080p HLS at about 8 Mbit/s, made by ffmpeg.
    void makeSegments()
    {
        const QString hls = nginx.rootDir() + u'/' + kFolder + QStringLiteral("hls");
        QProcess ffmpeg;
        ffmpeg.setWorkingDirectory(hls);
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("testsrc2=size=1920x1080:rate=30"), QStringLiteral("-f"),
                      QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
                      QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                      QStringLiteral("-preset"), QStringLiteral("ultrafast"), QStringLiteral("-b:v"), QStringLiteral("8M"),
                      QStringLiteral("-maxrate"), QStringLiteral("8M"), QStringLiteral("-bufsize"), QStringLiteral("16M"),
                      QStringLiteral("-g"), QStringLiteral("60"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                      QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("2"),
                      QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"), QStringLiteral("-hls_segment_filename"),
                      QStringLiteral("segment_%05d.ts"), QStringLiteral("feed_hd.m3u8")});
        if (!ffmpeg.waitForFinished(600'000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg: %s\n", ffmpeg.readAllStandardError().constData());
            return;
        }
        for (int i = 0; QFile::exists(hls + QStringLiteral("/segment_%1.ts").arg(i, 5, 10, QChar(u'0'))); ++i) {
            segments.append(QStringLiteral("hls/segment_%1.ts").arg(i, 5, 10, QChar(u'0')));
        }
    }

    World()
    {
        QString error;
        if (!nginx.start(&error)) {
            std::fprintf(stderr, "nginx: %s\n", qPrintable(error));
            return;
        }
        nginx.writeFile(kFolder + QStringLiteral("hls/master.m3u8"),
                        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=8000000,RESOLUTION=1920x1080\nfeed_hd.m3u8\n");
        makeSegments();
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

// What the summary after the run compares.
struct Figures {
    double curlRelay = 0;
    double relayCpuMillis = 0; // this process's CPU per relayed download
    double relayLoopCpuMillis = 0; // of it, the event loop's thread (TLS, HTTP, the relay's logic)
    double relayFaults = 0; // and its minor page faults
    double curlPeakRssMiB = 0;
    double wrkPeakRssMiB = 0;
    double curlDirect = 0;
    QList<double> wrkRelay;
    QList<double> wrkDirect;
    QList<double> wrkRatio; // of each pair
    QList<double> wrkLoopCpuPerMB; // the event loop thread's ms per relayed MB
    double mpvRelay = 0;
    double mpvDirect = 0;
};

Figures& figures()
{
    static Figures instance;
    return instance;
}

World& world()
{
    static World instance;
    return instance;
}

double median(QList<double> values)
{
    if (values.isEmpty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// CPU time of this process (the relay's, curl is a child) in ms.
double processCpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// CPU time of this thread, the one running the event loop, in ms; the rest
// of the process's is the connections' send threads.
double loopCpuMillis()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// Minor page faults of this process: a heap grown and trimmed back per chunk
// faults its pages in again each time.
double processFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

// Peak RSS since the last resetPeakRss(), in MiB: the world's own setup (the
// 64 MiB file it writes) stays out of a benchmark's figure.
void resetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakRssMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024.0;
        }
    }
    return 0;
}

// curl to /dev/null while this thread's loop keeps serving the relay.
bool download(const QStringList& arguments, double* megabytesPerSecond)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QProcess curl;
    QEventLoop loop;
    QObject::connect(&curl, &QProcess::finished, &loop, &QEventLoop::quit);
    curl.start(QStringLiteral("curl"), QStringList{QStringLiteral("-sS"), QStringLiteral("--fail"),
                                                   QStringLiteral("-o"), QStringLiteral("/dev/null")} + arguments);
    if (curl.state() != QProcess::NotRunning) {
        loop.exec();
    }
    const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
    if (seconds > 0) {
        *megabytesPerSecond = double(kSize) / 1048576.0 / seconds;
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
    QList<double> rates;
    QList<double> cpu;
    QList<double> loopCpu;
    QList<double> faults;
    double rate = 0;
    resetPeakRss();
    for (auto _ : state) {
        const double cpuBefore = processCpuMillis();
        const double loopBefore = loopCpuMillis();
        const double faultsBefore = processFaults();
        if (!download({url}, &rate)) {
            state.SkipWithError("curl through the relay failed");
            return;
        }
        cpu.append(processCpuMillis() - cpuBefore);
        loopCpu.append(loopCpuMillis() - loopBefore);
        faults.append(processFaults() - faultsBefore);
        rates.append(rate);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    Figures& f = figures();
    f.curlRelay = median(rates);
    f.relayCpuMillis = median(cpu);
    f.relayLoopCpuMillis = median(loopCpu);
    f.relayFaults = median(faults);
    f.curlPeakRssMiB = peakRssMiB();
    state.counters["relay_cpu_ms"] = f.relayCpuMillis;
    state.counters["loop_cpu_ms"] = f.relayLoopCpuMillis;
    state.counters["relay_faults"] = f.relayFaults;
    state.counters["peak_rss_MiB"] = f.curlPeakRssMiB;
}

// wrk, 4 connections for 10 s, rotating through the segments: its MB/s, or
// 0 when it failed. Keep-alive both ways: the log says how many requests
// nginx saw on how many connections.
double runWrk(const QString& origin, const QString& prefix, const char* label)
{
    World& w = world();
    QStringList paths;
    for (const QString& segment : w.segments) {
        paths.append(prefix + kFolder + segment);
    }
    const QString script = w.dir.filePath(QStringLiteral("rotate.lua"));
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(rotatingScript(paths)) <= 0) {
        return 0;
    }
    file.close();
    const qsizetype logged = w.nginx.accessLog().size();
    QProcess wrk;
    QEventLoop loop;
    QObject::connect(&wrk, &QProcess::finished, &loop, &QEventLoop::quit);
    wrk.start(QStringLiteral("wrk"), {QStringLiteral("-t1"), QStringLiteral("-c4"), QStringLiteral("-d10s"),
                                      QStringLiteral("-s"), script, origin});
    if (wrk.state() != QProcess::NotRunning) {
        loop.exec();
    }
    const QByteArray output = wrk.readAllStandardOutput();
    // Failed requests would make the rate meaningless: show them.
    for (const QByteArray& line : output.split('\n')) {
        if (line.contains("Non-2xx") || line.contains("Socket errors")) {
            std::fprintf(stderr, "wrk %s: %s\n", label, line.trimmed().constData());
        }
    }
    const QList<test::NginxLogEntry> log = w.nginx.accessLog();
    QSet<qint64> connections;
    for (qsizetype i = logged; i < log.size(); ++i) {
        connections.insert(log.at(i).connection);
    }
    const double rate = transferRate(output);
    std::fprintf(stderr, "wrk %s: %.1f MB/s, nginx saw %lld requests on %lld connections\n", label, rate,
                 static_cast<long long>(log.size() - logged), static_cast<long long>(connections.size()));
    return rate;
}

// Each iteration runs wrk through the relay, then straight at nginx, so both
// sides of a pair see about the same load on a shared machine.
void BM_WrkPairs(benchmark::State& state)
{
    World& w = world();
    if (!w.relay || w.segments.isEmpty()) {
        state.SkipWithError("no relay or no segments");
        return;
    }
    const QString relayOrigin = QStringLiteral("http://127.0.0.1:%1/").arg(w.relay->port());
    const QString relayPrefix = u'/' + w.relay->uri().path().section(u'/', 1, 1) + u'/';
    Figures& f = figures();
    resetPeakRss();
    for (auto _ : state) {
        const double loopBefore = loopCpuMillis();
        const double relayed = runWrk(relayOrigin, relayPrefix, "relay");
        const double loopUsed = loopCpuMillis() - loopBefore;
        const double direct = runWrk(QStringLiteral("https://api.vesk.test/"), QStringLiteral("/"), "direct");
        if (relayed <= 0 || direct <= 0) {
            state.SkipWithError("wrk failed");
            return;
        }
        f.wrkRelay.append(relayed);
        f.wrkDirect.append(direct);
        f.wrkRatio.append(relayed / direct);
        f.wrkLoopCpuPerMB.append(loopUsed / (relayed * 10.0));
    }
    state.counters["relay_MB/s"] = median(f.wrkRelay);
    state.counters["direct_MB/s"] = median(f.wrkDirect);
    state.counters["ratio"] = median(f.wrkRatio);
    f.wrkPeakRssMiB = peakRssMiB();
    state.counters["peak_rss_MiB"] = f.wrkPeakRssMiB;
}

void BM_DirectDownload64MiB(benchmark::State& state)
{
    World& w = world();
    const QString url = QStringLiteral("https://api.vesk.test/") + kFolder + QStringLiteral("feed_hd.mp4");
    QList<double> rates;
    double rate = 0;
    for (auto _ : state) {
        if (!download({QStringLiteral("--http1.1"), QStringLiteral("--cacert"), w.caFile, url}, &rate)) {
            state.SkipWithError("direct curl failed");
            return;
        }
        rates.append(rate);
    }
    state.SetBytesProcessed(state.iterations() * kSize);
    figures().curlDirect = median(rates);
}

// mpv's time to first frame: the wall time from starting mpv on the master
// playlist until it exits after showing one frame (--frames=1), so it holds
// mpv's own start, the master, the media playlist, the first segment and its
// first decoded picture.
void runMpv(benchmark::State& state, const QString& url, const QStringList& extra, double* result)
{
    World& w = world();
    if (w.segments.isEmpty()) {
        state.SkipWithError("no segments");
        return;
    }
    QList<double> millis;
    for (auto _ : state) {
        QProcess mpv;
        QEventLoop loop;
        QObject::connect(&mpv, &QProcess::finished, &loop, &QEventLoop::quit);
        QElapsedTimer elapsed;
        elapsed.start();
        mpv.start(QStringLiteral("mpv"), QStringList{QStringLiteral("--no-config"), QStringLiteral("--vo=null"),
                                                     QStringLiteral("--ao=null"), QStringLiteral("--frames=1"),
                                                     QStringLiteral("--msg-level=all=warn")} +
                                             extra + QStringList{url});
        if (mpv.state() != QProcess::NotRunning) {
            loop.exec();
        }
        millis.append(double(elapsed.nsecsElapsed()) / 1e6);
        if (mpv.exitStatus() != QProcess::NormalExit || mpv.exitCode() != 0) {
            state.SkipWithError("mpv failed");
            std::fprintf(stderr, "mpv: %s\n", mpv.readAllStandardError().constData());
            return;
        }
    }
    *result = median(millis);
    state.counters["first_frame_ms"] = *result;
}

void BM_MpvFirstFrameThroughRelay(benchmark::State& state)
{
    World& w = world();
    if (!w.relay) {
        state.SkipWithError("no relay");
        return;
    }
    runMpv(state, w.relay->uri().toString(QUrl::FullyEncoded), {}, &figures().mpvRelay);
}

void BM_MpvFirstFrameDirect(benchmark::State& state)
{
    World& w = world();
    runMpv(state, QStringLiteral("https://api.vesk.test/") + kFolder + QStringLiteral("hls/master.m3u8"),
           {QStringLiteral("--tls-verify=yes"), QStringLiteral("--tls-ca-file=") + w.caFile}, &figures().mpvDirect);
}

double ratio(double relayed, double direct)
{
    return direct > 0 ? relayed / direct : 0;
}

// The comparison the run is for, in one place after the table.
void printSummary()
{
    const Figures& f = figures();
    std::printf("\ncurl 64 MiB: relay %.1f MB/s, direct %.1f MB/s, ratio %.2f (goal >= 0.8)\n", f.curlRelay,
                f.curlDirect, ratio(f.curlRelay, f.curlDirect));
    std::printf("relay CPU per 64 MiB (median): %.0f ms (%.0f ms on the event loop's thread), %.0f minor page faults; "
                "peak RSS: %.0f MiB over the curl runs, %.0f MiB over wrk\n",
                f.relayCpuMillis, f.relayLoopCpuMillis, f.relayFaults, f.curlPeakRssMiB, f.wrkPeakRssMiB);
    const auto spread = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values.isEmpty() ? QByteArray("-")
                                : QByteArray::number(values.first(), 'f', 2) + " / " +
                                      QByteArray::number(median(values), 'f', 2) + " / " +
                                      QByteArray::number(values.last(), 'f', 2);
    };
    std::printf("wrk segments (min / median / max of %lld pairs): relay %s MB/s, direct %s MB/s, ratio %s "
                "(goal >= 0.8)\n",
                static_cast<long long>(f.wrkRatio.size()), spread(f.wrkRelay).constData(),
                spread(f.wrkDirect).constData(), spread(f.wrkRatio).constData());
    std::printf("event loop thread's CPU per relayed MB under wrk: %s ms\n", spread(f.wrkLoopCpuPerMB).constData());
    std::printf("mpv first frame (median): relay %.0f ms, direct %.0f ms\n", f.mpvRelay, f.mpvDirect);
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
BENCHMARK(BM_WrkPairs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MpvFirstFrameThroughRelay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_MpvFirstFrameDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace vesk

int main(int argc, char** argv)
{
    // The program's own heap settings, so the figures are the program's.
    vesk::applyAllocatorSettings();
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
    vesk::printSummary();
    vesk::closeWorld();
    return 0;
}
