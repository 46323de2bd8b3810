#include "core/api/tolvane_api.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace vesk {

QString TolvaneApi::safeHeaderValue(QStringView text)
{
    QString safe = text.toString();
    for (QChar& c : safe) {
        if (c == u'\r' || c == u'\n' || c == u'"') {
            c = u'_';
        }
    }
    return safe;
}

QString TolvaneApi::mimeFor(QStringView fileName)
{
    static constexpr std::array<std::pair<const char16_t*, const char16_t*>, 14> kTypes{{
        {u".jpg", u"image/jpeg"},
        {u".jpeg", u"image/jpeg"},
        {u".png", u"image/png"},
        {u".webp", u"image/webp"},
        {u".mov", u"video/quicktime"},
        {u".webm", u"video/webm"},
        {u".m4v", u"video/x-m4v"},
        {u".mp4", u"video/mp4"},
        {u".mp3", u"audio/mpeg"},
        {u".m4a", u"audio/mp4"},
        {u".aac", u"audio/aac"},
        {u".wav", u"audio/wav"},
        {u".flac", u"audio/flac"},
        {u".ogg", u"audio/ogg"},
    }};
    const QString lower = fileName.toString().toLower();
    for (const auto& [ending, type] : kTypes) {
        if (lower.endsWith(QStringView(ending))) {
            return QString::fromUtf16(type);
        }
    }
    return QStringLiteral("application/octet-stream");
}

QString TolvaneApi::filenameFor(const QString& filePath)
{
    const QString name = QFileInfo(filePath).fileName();
    return name.isEmpty() ? QStringLiteral("upload") : name;
}

} // namespace vesk
