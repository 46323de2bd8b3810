#include "core/api/http/counting_upload_device.h"

#include "core/api/http/http_body_source.h"

#include <algorithm>

namespace vesk {

CountingUploadDevice::CountingUploadDevice(std::shared_ptr<HttpBodySource> source, QObject* parent)
    : QIODevice(parent), m_source(std::move(source))
{
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

CountingUploadDevice::~CountingUploadDevice() = default;

qint64 CountingUploadDevice::size() const
{
    return m_source->size();
}

bool CountingUploadDevice::atEnd() const
{
    return m_bytesRead >= m_source->size();
}

bool CountingUploadDevice::seek(qint64 pos)
{
    // Only a rewind to the start is supported: that is what Qt asks for when
    // it has to send the body again.
    if (pos != 0 || !m_source->rewind()) {
        return false;
    }
    m_bytesRead = 0;
    return QIODevice::seek(0);
}

qint64 CountingUploadDevice::readData(char* data, qint64 maxSize)
{
    const qint64 remaining = m_source->size() - m_bytesRead;
    if (remaining <= 0) {
        return -1;
    }
    const qint64 got = m_source->read(data, std::min(maxSize, remaining));
    if (got < 0) {
        setErrorString(QStringLiteral("Request body could not be read"));
        return -1;
    }
    if (got == 0) {
        // The source ended before its declared length: the length on the
        // wire would lie, so fail the upload.
        setErrorString(QStringLiteral("Request body ended before its declared length"));
        return -1;
    }
    m_bytesRead += got;
    if (m_progress) {
        m_progress(m_bytesRead, m_source->size());
    }
    return got;
}

qint64 CountingUploadDevice::writeData(const char*, qint64)
{
    return -1;
}

} // namespace vesk
