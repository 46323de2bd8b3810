#include "core/models/json_readers.h"

#include "core/config/build_settings.h"
#include "core/util/url_utils.h"

#include <QUrl>

namespace vesk::models {

namespace {

// A hostile body could nest URL maps hundreds deep; real ones nest one or
// two levels.
constexpr int kMaxMediaNesting = 16;

// The sixteen keys of a media map, in the order they are searched.
constexpr QStringView kMediaKeys[] = {
    u"url",           u"image_url",   u"media_url",  u"file_url",    u"photo_url",  u"avatar_url",
    u"cover_url",     u"thumbnail_url", u"thumbnail", u"preview_url", u"poster_url", u"picture_url",
    u"src",           u"path",        u"file",       u"image",
};

struct MediaHosts {
    QStringList dedicated;
    QString root;
};

[[nodiscard]] const MediaHosts& mediaHosts()
{
    static const MediaHosts hosts = [] {
        const config::BuildSettings& settings = config::activeBuildSettings();
        MediaHosts out;
        out.dedicated = settings.dedicatedMediaHosts();
        QString root = settings.defaultApiBaseUrl;
        if (root.endsWith(QLatin1Char('/'))) {
            root.chop(1);
        }
        if (!root.endsWith(QLatin1String("/api"))) {
            root += QLatin1String("/api");
        }
        out.root = root;
        return out;
    }();
    return hosts;
}

[[nodiscard]] QString normalizeAbsolute(QUrl uri)
{
    const QString host = url::hostAce(uri);
    QString path = uri.path(QUrl::FullyEncoded);
    if (isDedicatedMediaHost(host)) {
        if (path.startsWith(QLatin1String("/api/media/"))) {
            path.remove(0, 4);
        }
    } else if (path.startsWith(QLatin1String("/media/"))) {
        path.prepend(QLatin1String("/api"));
    }
    uri.setPath(path, QUrl::StrictMode);
    uri.setScheme(uri.scheme().toLower());
    if (!host.isEmpty()) {
        uri.setHost(host, QUrl::StrictMode);
    }
    return url::withoutDefaultPort(uri).toString(QUrl::FullyEncoded);
}

[[nodiscard]] QString mediaUrlAt(const JsonValue& value, const QString& fallback, int depth)
{
    if (value.isObject()) {
        if (depth >= kMaxMediaNesting) {
            return fallback;
        }
        const JsonObject& object = value.toObject();
        for (QStringView key : kMediaKeys) {
            const QString found = mediaUrlAt(object.value(key), QString(), depth + 1);
            if (!found.isEmpty()) {
                return found;
            }
        }
        return fallback;
    }
    const QString text = str(value, fallback).trimmed();
    if (text.isEmpty()) {
        return fallback;
    }
    if (text.startsWith(QLatin1String("asset://")) || text.startsWith(QLatin1String("demo://"))) {
        return text;
    }
    const auto parsed = url::parseStrict(text);
    if (!parsed) {
        return text;
    }
    if (!parsed->scheme().isEmpty()) {
        return normalizeAbsolute(*parsed);
    }
    if (text.startsWith(QLatin1String("/api/"))) {
        return apiRoot() + text.mid(4);
    }
    if (text.startsWith(QLatin1String("/media/"))) {
        return apiRoot() + text;
    }
    return text;
}

} // namespace

QString apiRoot()
{
    return mediaHosts().root;
}

bool isDedicatedMediaHost(QStringView host)
{
    const QString lower = host.toString().toLower();
    return mediaHosts().dedicated.contains(lower);
}

QString mediaUrl(const JsonValue& value, const QString& fallback)
{
    return mediaUrlAt(value, fallback, 0);
}

QString normalizeMediaUrl(const JsonValue& value)
{
    return mediaUrl(value);
}

} // namespace vesk::models
