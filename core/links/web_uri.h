#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vesk::links {

// An absolute URI with an authority, split by hand: QUrl maps Unicode hosts
// through IDNA and rewrites numeric hosts before we could judge them.
struct WebUri {
    QString scheme;   // lower case
    bool hasUserInfo = false;
    QString host;     // as written (IPv6 literals keep their brackets)
    int port = -1;    // -1 when none is named
    QString rest;     // path, query and fragment as written

    // None without "scheme://", for a broken port or an unclosed "[".
    [[nodiscard]] static std::optional<WebUri> split(QStringView text);
};

} // namespace vesk::links
