#include "core/state/content/content_query.h"

#include "core/util/errors.h"
#include "core/util/path_segments.h"

#include <QUrl>

namespace vesk {

QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

std::optional<QString> segmentPath(const QString& prefix, const QString& segment, const QString& suffix)
{
    try {
        return prefix + encodePathSegment(segment) + u'/' + suffix;
    } catch (const ArgumentError&) {
        return std::nullopt;
    }
}

} // namespace vesk
