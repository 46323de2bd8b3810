#include "tools/sandbox/media_files.h"

#include "tools/sandbox/api_router.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vesk::sandbox {
namespace {

constexpr qint64 kMaxFile = 64 * 1024 * 1024;

QByteArray contentType(const QString& path)
{
    if (path.endsWith(u".jpg")) return "image/jpeg";
    if (path.endsWith(u".png")) return "image/png";
    if (path.endsWith(u".mp4")) return "video/mp4";
    if (path.endsWith(u".m3u8")) return "application/vnd.apple.mpegurl";
    if (path.endsWith(u".ts")) return "video/mp2t";
    return "application/octet-stream";
}

} // namespace

server::Response mediaFile(const QString& mediaFolder, const server::Request& request)
{
    static const QRegularExpression safePath(
        QRegularExpression::anchoredPattern(QStringLiteral("/demo(/[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}){1,4}")));
    if (request.method != "GET" && request.method != "HEAD") {
        return errorResponse(405, QStringLiteral("method_not_allowed"));
    }
    if (!safePath.match(request.path).hasMatch() || request.path.contains(QStringLiteral(".."))) {
        return errorResponse(404, QStringLiteral("not_found"));
    }
    QFile file(mediaFolder + request.path.mid(5));
    const QFileInfo info(file);
    if (!info.isFile() || info.isSymLink() || info.size() > kMaxFile || !file.open(QIODevice::ReadOnly)) {
        return errorResponse(404, QStringLiteral("not_found"));
    }
    const QByteArray bytes = file.readAll();
    server::Response response;
    response.headers.set("Content-Type", contentType(request.path));
    response.headers.set("Accept-Ranges", "bytes");
    response.headers.set("Cache-Control", "public, max-age=3600");
    static const QRegularExpression range(QRegularExpression::anchoredPattern(QStringLiteral("bytes=(\\d*)-(\\d*)")));
    const QRegularExpressionMatch match = range.match(QString::fromLatin1(request.header("range")).trimmed());
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty())) {
        response.body = bytes;
        return response;
    }
    const qint64 size = bytes.size();
    qint64 first = 0;
    qint64 last = size - 1;
    if (match.captured(1).isEmpty()) {
        first = std::max<qint64>(0, size - match.captured(2).toLongLong());
    } else {
        first = match.captured(1).toLongLong();
        if (!match.captured(2).isEmpty()) {
            last = std::min(last, match.captured(2).toLongLong());
        }
    }
    if (first >= size || first > last) {
        server::Response refused;
        refused.status = 416;
        refused.headers.set("Content-Range", "bytes */" + QByteArray::number(size));
        return refused;
    }
    response.status = 206;
    response.headers.set("Content-Range", "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/'
                                              + QByteArray::number(size));
    response.body = bytes.mid(first, last - first + 1);
    return response;
}

} // namespace vesk::sandbox
