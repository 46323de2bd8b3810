#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

namespace vesk {

class MediaRuntime;
class PostImageDisk;
class PublicMediaCache;

// The media caches that outlive one state (the public media cache and the
// per-account post-image disk), as logout uses them.
class AppStateMediaCaches {
public:
    AppStateMediaCaches() = default;
    AppStateMediaCaches(const AppStateMediaCaches&) = delete;
    AppStateMediaCaches& operator=(const AppStateMediaCaches&) = delete;
    virtual ~AppStateMediaCaches();

    // New cache generation: running downloads and decoded images dropped,
    // unfinished downloads deleted; finished public files stay.
    [[nodiscard]] virtual QCoro::Task<void> resetSession() = 0;
    // Deletes the account's sealed post images; done at once for "".
    [[nodiscard]] virtual QCoro::Task<void> clearPostImageAccount(QString accountKey) = 0;

    // The pipeline's caches the account parts use; none: neutral ones that
    // keep nothing.
    [[nodiscard]] virtual PublicMediaCache* publicMediaCache() { return nullptr; }
    [[nodiscard]] virtual PostImageDisk* postImageDisk() { return nullptr; }
    // The pipeline's process-wide parts (download gate, throughput
    // estimate) the account's media leases share; none: the parts make
    // their own.
    [[nodiscard]] virtual MediaRuntime* mediaRuntime() { return nullptr; }
};

} // namespace vesk
