#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace vesk {

// A request body of a known, exact length, read in pieces so large bodies
// never sit in memory whole. Read on the event loop's thread.
class HttpBodySource {
public:
    virtual ~HttpBodySource();

    [[nodiscard]] virtual qint64 size() const = 0;
    // Up to `max` bytes into `data`; 0 at the end, -1 on a read failure.
    virtual qint64 read(char* data, qint64 max) = 0;
    // Back to the first byte (the body is sent again when a kept-alive
    // connection turns out closed); false when that is impossible.
    virtual bool rewind() = 0;
};

class BytesBodySource final : public HttpBodySource {
public:
    explicit BytesBodySource(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    [[nodiscard]] qint64 size() const override { return m_bytes.size(); }
    qint64 read(char* data, qint64 max) override;
    bool rewind() override;

private:
    QByteArray m_bytes;
    qint64 m_position = 0;
};

} // namespace vesk
