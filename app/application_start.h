#pragma once

#include <QUrl>

namespace vesk {

struct VeskAppHost;

// The root that the application shows in the window.
[[nodiscard]] QUrl applicationRootUrl();

// What vesk_app_main does: checks the host and puts the root at rootUrl into
// its window. 0 on success; 1 (with the reason logged) otherwise.
[[nodiscard]] int startApplication(const VeskAppHost* host, const QUrl& rootUrl);

} // namespace vesk
