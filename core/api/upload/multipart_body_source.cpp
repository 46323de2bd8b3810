#include "core/api/upload/multipart_body_source.h"

#include <algorithm>
#include <cstring>

namespace vesk {

namespace {

// Bytes read from a file per call: small enough to keep memory flat.
constexpr qint64 kFilePiece = 64 * 1024;

} // namespace

qint64 MultipartBodySource::Segment::length() const
{
    return bytes != nullptr ? bytes->size() : file->end - file->start;
}

MultipartBodySource::MultipartBodySource(std::shared_ptr<const MultipartPlan> plan,
                                         std::function<void(qint64)> onBytes)
    : m_plan(std::move(plan)), m_onBytes(std::move(onBytes))
{
    for (const QByteArray& chunk : m_plan->textChunks) {
        m_segments.append({&chunk, nullptr});
    }
    for (const MultipartFilePart& part : m_plan->fileParts) {
        m_segments.append({&part.header, nullptr});
        m_segments.append({nullptr, &part});
        m_segments.append({&part.trailer, nullptr});
    }
    m_segments.append({&m_plan->closing, nullptr});
}

MultipartBodySource::~MultipartBodySource() = default;

qint64 MultipartBodySource::read(char* data, qint64 max)
{
    while (m_index < m_segments.size() && m_offset >= m_segments[m_index].length()) {
        ++m_index;
        m_offset = 0;
        m_file.reset();
    }
    if (m_index >= m_segments.size() || max <= 0) {
        return 0;
    }
    const Segment& segment = m_segments[m_index];
    qint64 got = 0;
    if (segment.bytes != nullptr) {
        got = std::min(max, segment.length() - m_offset);
        std::memcpy(data, segment.bytes->constData() + m_offset, size_t(got));
    } else {
        got = readFile(*segment.file, data, max);
        if (got <= 0) {
            return -1;
        }
    }
    m_offset += got;
    if (m_onBytes) {
        m_onBytes(got);
    }
    return got;
}

qint64 MultipartBodySource::readFile(const MultipartFilePart& part, char* data, qint64 max)
{
    if (!m_file) {
        m_file = std::make_unique<QFile>(part.path);
        if (!m_file->open(QIODevice::ReadOnly) || !m_file->seek(part.start + m_offset)) {
            return -1;
        }
    }
    const qint64 want = std::min({max, kFilePiece, part.end - part.start - m_offset});
    return m_file->read(data, want);
}

bool MultipartBodySource::rewind()
{
    m_index = 0;
    m_offset = 0;
    m_file.reset();
    return true;
}

} // namespace vesk
