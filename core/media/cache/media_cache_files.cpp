#include "core/media/cache/media_cache_files.h"

#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"
#include "core/util/instant.h"
#include "core/util/sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

namespace vesk::media_cache {

namespace {

constexpr std::array kImageEndings = {".jpg", ".jpeg", ".png", ".webp", ".gif"};
constexpr std::array kVideoEndings = {".mp4", ".mov", ".m4v", ".webm"};

bool endsWithAny(const QString& lower, const auto& endings)
{
    return std::any_of(endings.begin(), endings.end(),
                       [&lower](const char* ending) { return lower.endsWith(QLatin1String(ending)); });
}

QStringList plainFiles(const QString& root)
{
    return QDir(root).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
}

} // namespace

QString keyFor(QStringView trimmedUrl)
{
    return sha256Hex(trimmedUrl);
}

QString extensionFor(QStringView urlPath)
{
    const QString lower = urlPath.toString().toLower();
    for (const char* ending : {".jpg", ".jpeg", ".png", ".webp", ".gif", ".mp4", ".mov", ".m4v", ".webm"}) {
        if (lower.endsWith(QLatin1String(ending))) {
            return QLatin1String(ending);
        }
    }
    if (lower.contains(QLatin1String("/short")) || lower.contains(QLatin1String("/video"))) {
        return QStringLiteral(".mp4");
    }
    return QStringLiteral(".bin");
}

MediaKind kindFor(QStringView path)
{
    const QString lower = path.toString().toLower();
    if (endsWithAny(lower, kImageEndings)) {
        return MediaKind::Image;
    }
    if (endsWithAny(lower, kVideoEndings)) {
        return MediaKind::Video;
    }
    return MediaKind::Other;
}

QString kindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Image:
        return QStringLiteral("image");
    case MediaKind::Video:
        return QStringLiteral("video");
    case MediaKind::Other:
        break;
    }
    return QStringLiteral("other");
}

bool isUncacheableStream(QStringView urlPath)
{
    const QString lower = urlPath.toString().toLower();
    return lower.endsWith(QLatin1String(".m3u8")) || lower.endsWith(QLatin1String(".mpd"));
}

QString sidecarNameFor(const QString& mediaName)
{
    const qsizetype dot = mediaName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? mediaName : mediaName.left(dot)) + QStringLiteral(".json");
}

bool isMediaFileName(const QString& name)
{
    const QString lower = name.toLower();
    return !lower.endsWith(QLatin1String(".json")) && !lower.endsWith(QLatin1String(".part"));
}

QByteArray sidecarBytes(qint64 size, MediaKind kind, qint64 accessedAtMicros)
{
    return writeJson(JsonValue(JsonObject{{QStringLiteral("size"), JsonValue(size)},
                                          {QStringLiteral("kind"), JsonValue(kindName(kind))},
                                          {QStringLiteral("accessed_at"),
                                           JsonValue(Instant::fromMicros(accessedAtMicros).toIso8601Utc())}}));
}

std::optional<qint64> sidecarAccessedAt(const QByteArray& sidecar)
{
    const std::optional<JsonValue> parsed = tryParseJson(sidecar);
    if (!parsed || !parsed->isObject()) {
        return std::nullopt;
    }
    const JsonValue& accessed = parsed->toObject().value(u"accessed_at");
    if (!accessed.isString()) {
        return std::nullopt;
    }
    const std::optional<Instant> at = Instant::parseIso8601(accessed.toString());
    return at ? std::optional<qint64>(at->micros()) : std::nullopt;
}

std::optional<std::vector<PruneVictim>> pruneVictims(const QString& root, qint64 limit)
{
    QDir folder(root);
    if (!folder.exists()) {
        return std::vector<PruneVictim>{};
    }
    struct Entry {
        QString name;
        qint64 size;
        qint64 accessedAt;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    for (const QString& name : plainFiles(root)) {
        if (!isMediaFileName(name)) {
            continue;
        }
        const QString path = root + QLatin1Char('/') + name;
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        QFile sidecar(root + QLatin1Char('/') + sidecarNameFor(name));
        std::optional<qint64> accessedAt;
        if (sidecar.open(QIODevice::ReadOnly)) {
            accessedAt = sidecarAccessedAt(sidecar.read(64 * 1024));
        }
        if (!accessedAt) {
            accessedAt = qint64(info.st_mtim.tv_sec) * 1000000 + info.st_mtim.tv_nsec / 1000;
        }
        total += info.st_size;
        entries.push_back({name, qint64(info.st_size), *accessedAt});
    }
    std::vector<PruneVictim> victims;
    if (total <= limit) {
        return victims;
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.accessedAt < b.accessedAt; });
    for (const Entry& entry : entries) {
        if (total <= limit) {
            break;
        }
        victims.push_back({entry.name, sidecarNameFor(entry.name)});
        total -= entry.size;
    }
    return victims;
}

AppMediaCacheStats folderStats(const QString& root)
{
    AppMediaCacheStats stats;
    if (!QDir(root).exists()) {
        return stats;
    }
    for (const QString& name : plainFiles(root)) {
        if (!isMediaFileName(name)) {
            continue;
        }
        struct stat info {};
        if (::lstat(QFile::encodeName(root + QLatin1Char('/') + name).constData(), &info) != 0
            || !S_ISREG(info.st_mode)) {
            continue;
        }
        stats.totalBytes += info.st_size;
        switch (kindFor(name)) {
        case MediaKind::Image:
            stats.imageBytes += info.st_size;
            break;
        case MediaKind::Video:
            stats.videoBytes += info.st_size;
            break;
        case MediaKind::Other:
            stats.otherBytes += info.st_size;
            break;
        }
        ++stats.fileCount;
    }
    return stats;
}

} // namespace vesk::media_cache
