#include "core/picked_files/picked_file.h"

#include "core/util/errors.h"

#include <QFileInfo>

namespace vesk {

QString PickedFile::name() const
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? path : path.mid(slash + 1);
}

QCoro::Task<qint64> PickedFile::length() const
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        throw StateError(QStringLiteral("Picked file not found"));
    }
    co_return info.size();
}

} // namespace vesk
