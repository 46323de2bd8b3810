#pragma once

#include "core/api/http/http_body_source.h"
#include "core/api/upload/multipart_plan.h"

#include <QFile>

#include <functional>
#include <memory>

namespace vesk {

// Streams a planned multipart body: encoded chunks from memory, file bytes
// from disk a piece at a time. Every byte handed out is reported to
// `onBytes`. A file that ends early or cannot be read fails the read, so a
// changed source never goes out under a false Content-Length.
class MultipartBodySource final : public HttpBodySource {
public:
    MultipartBodySource(std::shared_ptr<const MultipartPlan> plan, std::function<void(qint64)> onBytes);
    ~MultipartBodySource() override;

    [[nodiscard]] qint64 size() const override { return m_plan->total; }
    qint64 read(char* data, qint64 max) override;
    bool rewind() override;

private:
    struct Segment {
        const QByteArray* bytes = nullptr;        // or
        const MultipartFilePart* file = nullptr;  // file bytes from start to end
        [[nodiscard]] qint64 length() const;
    };

    qint64 readFile(const MultipartFilePart& part, char* data, qint64 max);

    std::shared_ptr<const MultipartPlan> m_plan;
    std::function<void(qint64)> m_onBytes;
    QList<Segment> m_segments;
    qsizetype m_index = 0;
    qint64 m_offset = 0;
    std::unique_ptr<QFile> m_file;
};

} // namespace vesk
