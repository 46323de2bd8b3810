#pragma once

#include <QIODevice>

#include <functional>
#include <memory>

namespace vesk {

class HttpBodySource;

// Hands a body source to Qt and counts what Qt took, so progress is the
// bytes really pulled for the wire, not what a buffer held.
class CountingUploadDevice final : public QIODevice {
    Q_OBJECT
public:
    CountingUploadDevice(std::shared_ptr<HttpBodySource> source, QObject* parent = nullptr);
    ~CountingUploadDevice() override;

    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override;
    bool seek(qint64 pos) override;
    bool reset() override { return seek(0); }
    [[nodiscard]] bool atEnd() const override;

    // Bytes handed to Qt since the last rewind.
    [[nodiscard]] qint64 bytesRead() const noexcept { return m_bytesRead; }
    // Runs after every read with the running count and the total.
    void setProgressListener(std::function<void(qint64, qint64)> listener) { m_progress = std::move(listener); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    std::shared_ptr<HttpBodySource> m_source;
    qint64 m_bytesRead = 0;
    std::function<void(qint64, qint64)> m_progress;
};

} // namespace vesk
