#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace vesk {

// The answer of "installUpdate": an error code and message, or a value.
struct InstallUpdateAnswer {
    QString code;      // empty on success
    QString message;
    QVariantMap value; // on success

    [[nodiscard]] bool succeeded() const { return code.isEmpty(); }
};

// Re-verifies a downloaded installer before any hand-off: its name, its
// place strictly inside updateDirectory (case-sensitive), a regular file
// and no link, then size and SHA-256 through one O_NOFOLLOW descriptor.
// A Windows installer is never executed here: when every check passes the
// answer is "installer_launch_failed". Nothing is changed on disk.
[[nodiscard]] InstallUpdateAnswer installUpdate(const QVariant& arguments,
                                                const std::optional<QString>& updateDirectory);

// The canonical path of an acceptably named regular file (never a link)
// strictly inside updateDirectory, or none.
[[nodiscard]] std::optional<QString> verifyInstallerPath(const QString& path,
                                                         const std::optional<QString>& updateDirectory);

// 64 lower-case hex digits of the SHA-256 of the whole file behind fd, read
// from its start; none when a read fails.
[[nodiscard]] std::optional<QString> sha256OfOpenFile(int fd);

} // namespace vesk
