#pragma once

#include <QUrl>

namespace vesk {

// A protected chat attachment blob served by the API's own origin: same
// scheme, host (lower case, one trailing dot dropped) and effective port as
// the API base, and no user information.
[[nodiscard]] bool isAuthorizedFirstPartyChatAttachmentUri(const QUrl& uri, const QUrl& apiBase);

} // namespace vesk
