#include "desktop/video_editor/video_editor_paths.h"

#include <QList>

namespace vesk::video_editor {
namespace {

QList<QStringView> pathComponents(QStringView path)
{
    QList<QStringView> parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts;
}

} // namespace

bool isLocalAbsolutePath(QStringView path)
{
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so a huge
    // string is refused before it is converted.
    if (path.isEmpty() || path.size() > kMaxLocalPathBytes || path.front() != u'/' || path.contains(QChar(u'\0'))) {
        return false;
    }
    return path.toUtf8().size() <= kMaxLocalPathBytes;
}

bool samePath(QStringView a, QStringView b)
{
    return pathComponents(a) == pathComponents(b);
}

QString parentPath(QStringView path)
{
    const QList<QStringView> parts = pathComponents(path);
    if (parts.isEmpty()) {
        return {};
    }
    QString parent;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        parent += u'/';
        parent += parts[i];
    }
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

QStringView lastComponent(QStringView path)
{
    const QList<QStringView> parts = pathComponents(path);
    return parts.isEmpty() ? QStringView() : parts.back();
}

} // namespace vesk::video_editor
