#pragma once

#include "core/api/http/host_gate.h"
#include "core/api/http/http_headers.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/timer_source.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <exception>
#include <memory>
#include <optional>

namespace vesk {

class CountingUploadDevice;
class HttpBodySource;
class QtHttpClientCore;

// One request and its answer on a QNetworkReply. Shared by the request and
// the response handles; coroutines hold it by shared_ptr, never by `this`.
class QtHttpExchange final : public QObject, public std::enable_shared_from_this<QtHttpExchange> {
    Q_OBJECT
public:
    QtHttpExchange(std::weak_ptr<QtHttpClientCore> client, QByteArray method, QUrl url,
                   std::shared_ptr<HostGate::Slot> slot);
    ~QtHttpExchange() override;

    const QByteArray method;
    const QUrl url;
    HttpHeaders requestHeaders;
    std::shared_ptr<HttpBodySource> body;
    bool responseClaimed = false;

    // Starts the reply; completes when the head arrived.
    static QCoro::Task<void> send(std::shared_ptr<QtHttpExchange> self);
    static QCoro::Task<std::optional<QByteArray>> next(std::shared_ptr<QtHttpExchange> self,
                                                       std::optional<qint64> idleTimeoutMicros);

    void abort(std::exception_ptr reason);
    // Drops an unread rest of the body (closing the connection).
    void cancelBody();

    [[nodiscard]] bool isFinished() const noexcept { return m_finished; }
    [[nodiscard]] bool isDone() const noexcept { return m_finished || m_failure; }
    [[nodiscard]] qint64 bytesSent() const;
    [[nodiscard]] int statusCode() const noexcept { return m_status; }
    [[nodiscard]] const HttpHeaders& responseHeaders() const noexcept { return m_responseHeaders; }

private:
    void start();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onConnected();
    void fail(std::exception_ptr error);
    void wakeBody();
    void releaseSlot();
    [[nodiscard]] QtHttpClientCore* client() const;

    std::weak_ptr<QtHttpClientCore> m_client;
    std::shared_ptr<HostGate::Slot> m_slot;
    QPointer<QNetworkReply> m_reply;
    CountingUploadDevice* m_upload = nullptr;
    OneShot<void> m_head;
    std::optional<OneShot<void>> m_bodyWaiter;
    TimerHandle m_connectTimer;
    std::exception_ptr m_failure;
    HttpHeaders m_responseHeaders;
    int m_status = 0;
    bool m_started = false;
    bool m_headReceived = false;
    bool m_finished = false;
};

} // namespace vesk
