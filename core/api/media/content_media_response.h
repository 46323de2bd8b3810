#pragma once

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// The body of an open scoped medium as a pull stream with one consumer.
// Not asking for the next chunk is the pause: nothing more is read from the
// connection meanwhile, so the server is held back.
class ContentMediaStream {
public:
    virtual ~ContentMediaStream();

    // The next chunk, none at the end. Fails once with the stream's error
    // (TolvaneApiException 0 "media_cancelled" when the medium was cancelled,
    // a TimeoutError after 30 s without a chunk, the connection's failure);
    // after that, and after the end, it answers none.
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> next() = 0;
    // The consumer lets go: the same as the response's cancel.
    virtual void cancel() = 0;
};

// An open scoped medium: any HTTP status (the caller judges it), a few
// headers, the body and the function that releases everything.
struct ContentMediaResponse {
    int statusCode = 0;
    // -1 when the answer had none.
    qint64 contentLength = -1;
    std::optional<QString> contentType;
    std::optional<QString> contentRange;
    // Only for a revalidation of a post's original image.
    std::optional<QString> etag;
    std::shared_ptr<ContentMediaStream> body;
    // Idempotent.
    std::function<void()> cancel;
};

} // namespace vesk
