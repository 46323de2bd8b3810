#include "core/api/upload/multipart_plan.h"

#include "core/api/tolvane_api.h"
#include "core/api/tolvane_api_exception.h"
#include "core/util/errors.h"
#include "core/util/random_source.h"

#include <QFileInfo>

namespace vesk {

namespace {

constexpr int kBoundaryAttempts = 8;

bool fieldsHold(const MultipartFields& fields, const QString& boundary)
{
    for (const auto& [key, value] : fields) {
        if (key.contains(boundary) || value.contains(boundary)) {
            return true;
        }
    }
    return false;
}

void addFilePart(MultipartPlan& plan, const QString& fieldName, const QString& path, qint64 start,
                 std::optional<qint64> length, const QString& list)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        throw TolvaneApiException(0, QStringLiteral("Upload file not found"));
    }
    const QString fileName = TolvaneApi::safeHeaderValue(TolvaneApi::filenameFor(path));
    const QString header = QStringLiteral("--") + plan.boundary + QStringLiteral("\r\n")
        + QStringLiteral("Content-Disposition: form-data; name=\"") + TolvaneApi::safeHeaderValue(fieldName)
        + QStringLiteral("\"; filename=\"") + fileName + QStringLiteral("\"\r\n") + QStringLiteral("Content-Type: ")
        + TolvaneApi::mimeFor(fileName) + QStringLiteral("\r\n\r\n");
    const qint64 size = info.size();
    const qint64 partLength = length.value_or(size);
    if (start < 0 || partLength < 0 || start > size || partLength > size - start) {
        throw TolvaneApiException(0, QStringLiteral("upload_source_changed"));
    }
    MultipartFilePart part{path, header.toUtf8(), QByteArrayLiteral("\r\n"), start, start + partLength};
    plan.total += partLength + part.header.size() + part.trailer.size();
    plan.fileParts.append(std::move(part));
    plan.partLists.append(list);
}

} // namespace

QString MultipartPlan::contentType() const
{
    return QStringLiteral("multipart/form-data; boundary=") + boundary;
}

qint64 MultipartPlan::fileBytes() const
{
    qint64 bytes = 0;
    for (const MultipartFilePart& part : fileParts) {
        bytes += part.end - part.start;
    }
    return bytes;
}

MultipartPlan MultipartPlan::build(QString boundary, const MultipartFields& fields, const MultipartFiles& files,
                                   const MultipartFileSlices& slices, const MultipartFileLists& lists)
{
    MultipartPlan plan;
    plan.boundary = std::move(boundary);
    for (const auto& [key, value] : fields) {
        QByteArray chunk = (QStringLiteral("--") + plan.boundary + QStringLiteral("\r\n")
                            + QStringLiteral("Content-Disposition: form-data; name=\"") + TolvaneApi::safeHeaderValue(key)
                            + QStringLiteral("\"\r\n\r\n") + value + QStringLiteral("\r\n"))
                               .toUtf8();
        plan.total += chunk.size();
        plan.textChunks.append(std::move(chunk));
    }
    for (const auto& [field, path] : files) {
        addFilePart(plan, field, path, 0, std::nullopt, QString());
    }
    for (const auto& [field, slice] : slices) {
        addFilePart(plan, field, slice.path, slice.start, slice.length, QString());
    }
    for (const auto& [field, paths] : lists) {
        for (const QString& path : paths) {
            addFilePart(plan, field, path, 0, std::nullopt, field);
        }
    }
    plan.closing = (QStringLiteral("--") + plan.boundary + QStringLiteral("--\r\n")).toUtf8();
    plan.total += plan.closing.size();
    return plan;
}

QString multipartBoundary(RandomSource& random, const MultipartFields& fields)
{
    for (int attempt = 0; attempt < kBoundaryAttempts; ++attempt) {
        const QString boundary = QStringLiteral("----tolvane-") + QString::fromLatin1(random.bytes(16).toHex());
        if (!fieldsHold(fields, boundary)) {
            return boundary;
        }
    }
    throw StateError(QStringLiteral("No multipart boundary stays out of the text fields"));
}

} // namespace vesk
