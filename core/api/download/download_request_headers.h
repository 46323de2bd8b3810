#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace vesk {

// Extra request headers of a binary download (name, value); they are sent
// to the API host only.
using DownloadRequestHeaders = QList<QPair<QString, QString>>;

} // namespace vesk
