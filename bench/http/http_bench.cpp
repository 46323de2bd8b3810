// Run under the test isolation, so the loopback server is private:
//   build/bin/vesk-isolate build/bench/bench_http
// One plain HTTP/1.1 download of the given size from a server on the same
// event loop, read to the end through our client and through Qt's
// QNetworkAccessManager (the reference: what the client was built on before).
#include "core/api/http/http_client.h"
#include "core/api/http/qt_http_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace {

constexpr qint64 kServerChunk = 256 * 1024;

// Answers every request with `size` bytes framed by Content-Length, written
// as fast as the socket drains.
class BulkServer {
public:
    explicit BulkServer(qint64 size) : m_size(size), m_chunk(kServerChunk, 'b')
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                serve(socket);
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    ~BulkServer()
    {
        // Sockets still open die with the server and must not call back.
        for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
            socket->disconnect();
        }
    }

    [[nodiscard]] QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/bulk").arg(m_server.serverPort()));
    }

private:
    void serve(QTcpSocket* socket)
    {
        auto left = std::make_shared<qint64>(-1);
        auto pump = [this, socket, left] {
            while (*left > 0 && socket->bytesToWrite() < 4 * kServerChunk) {
                const qint64 count = std::min(*left, kServerChunk);
                socket->write(m_chunk.constData(), count);
                *left -= count;
            }
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, left, pump] {
            QByteArray& input = m_inputs[socket];
            input += socket->readAll();
            if (*left <= 0 && input.contains("\r\n\r\n")) {
                input.clear();
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(m_size) + "\r\n\r\n");
                *left = m_size;
                pump();
            }
        });
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_inputs.remove(socket);
            socket->deleteLater();
        });
    }

    qint64 m_size;
    QByteArray m_chunk;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_inputs;
};

QCoro::Task<qint64> readThroughOurClient(std::shared_ptr<vesk::HttpClient> client, QUrl url)
{
    std::shared_ptr<vesk::HttpRequest> request = co_await client->open(QByteArray("GET"), url);
    std::shared_ptr<vesk::HttpResponse> response = co_await request->send();
    qint64 total = 0;
    while (std::optional<QByteArray> chunk = co_await response->next(std::nullopt)) {
        total += chunk->size();
    }
    co_return total;
}

void BM_DownloadOurClient(benchmark::State& state)
{
    BulkServer server(state.range(0));
    auto client = std::make_shared<vesk::QtHttpClient>(vesk::HttpClientOptions{});
    for (auto _ : state) {
        const qint64 read = QCoro::waitFor(readThroughOurClient(client, server.url()));
        if (read != state.range(0)) {
            state.SkipWithError("short read");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DownloadQNetworkAccessManager(benchmark::State& state)
{
    BulkServer server(state.range(0));
    QNetworkAccessManager manager;
    for (auto _ : state) {
        QNetworkRequest request(server.url());
        request.setRawHeader("Accept-Encoding", "identity");
        QNetworkReply* reply = manager.get(request);
        reply->setReadBufferSize(64 * 1024);
        qint64 total = 0;
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::readyRead, [&] { total += reply->readAll().size(); });
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        total += reply->readAll().size();
        reply->deleteLater();
        if (total != state.range(0)) {
            state.SkipWithError("short read");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_DownloadOurClient)->Arg(50 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DownloadQNetworkAccessManager)->Arg(50 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
