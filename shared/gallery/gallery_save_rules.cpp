#include "shared/gallery/gallery_save_rules.h"

#include "core/util/white_space.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace vesk {

QString galleryImageFileName(const QString& reference, qint64 nowMs)
{
    QString path = trimWhiteSpace(reference);
    // A URL's name comes from its path alone, never its host or query.
    const QUrl url(path);
    if (url.isValid() && !url.scheme().isEmpty()) {
        path = url.path(QUrl::FullyEncoded);
    } else {
        const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
        if (cut >= 0)
            path.truncate(cut);
    }
    QString name;
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!segments.isEmpty())
        name = trimWhiteSpace(QUrl::fromPercentEncoding(segments.last().toUtf8()));
    if (name.isEmpty() || !name.contains(QLatin1Char('.')))
        return QStringLiteral("vesk-media-%1.jpg").arg(nowMs);
    return name;
}

QString galleryImageMimeType(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (extension == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (extension == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    if (extension == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (extension == QLatin1String("heic") || extension == QLatin1String("heif"))
        return QStringLiteral("image/heic");
    return QStringLiteral("image/jpeg");
}

bool galleryLocalFileAllowed(const QString& path, const QStringList& ownRoots)
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return false;
    for (const QString& root : ownRoots) {
        const QString canonicalRoot = root.isEmpty() ? QString() : QFileInfo(root).canonicalFilePath();
        if (canonicalRoot.isEmpty())
            continue;
        const QString prefix = canonicalRoot.endsWith(QLatin1Char('/')) ? canonicalRoot : canonicalRoot + QLatin1Char('/');
        if (canonical.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace vesk
