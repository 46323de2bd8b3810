#include "core/api/http/http_body_source.h"

#include <algorithm>
#include <cstring>

namespace vesk {

HttpBodySource::~HttpBodySource() = default;

qint64 BytesBodySource::read(char* data, qint64 max)
{
    const qint64 count = std::min(max, m_bytes.size() - m_position);
    if (count <= 0) {
        return 0;
    }
    std::memcpy(data, m_bytes.constData() + m_position, static_cast<size_t>(count));
    m_position += count;
    return count;
}

bool BytesBodySource::rewind()
{
    m_position = 0;
    return true;
}

} // namespace vesk
