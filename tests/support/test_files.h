#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

namespace vesk::test {

// The permission bits (07777) of path itself, a link not followed; 0 when
// nothing is there.
[[nodiscard]] mode_t fileMode(const QString& path);

// All bytes of a file; empty when it cannot be read.
[[nodiscard]] QByteArray fileContent(const QString& path);

// Writes bytes to path (folders made as needed) and answers path; a failed
// write fails the running test.
QString writeFile(const QString& path, const QByteArray& bytes);

} // namespace vesk::test
