#pragma once

#include "app/links/link_context.h"

#include "core/models/live_stream_item.h"
#include "core/models/post_item.h"
#include "core/models/short_item.h"
#include "core/models/story_item.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "shared/navigation/route_request.h"

#include <QMetaType>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

class AppState;

// The access re-check a locked publication screen runs with its own context
// (its navigator and route): true when it replaced itself with the opened
// publication. Carried in the route's "recheck" argument.
struct LockedPublicationRecheck {
    std::function<QCoro::Task<bool>(LinkContext screen)> run;
};

// Routes of the screens a link opens. Until their areas exist they are
// placeholder pages named after the screen; the arguments carry the records
// and their identifiers.
[[nodiscard]] RouteRequest postReaderRoute(const PostItem& post);
// Standalone over a list of just this clip, starting at it.
[[nodiscard]] RouteRequest standaloneShortRoute(const ShortItem& clip);
[[nodiscard]] RouteRequest storyViewerRoute(const StoryItem& story);
[[nodiscard]] RouteRequest liveRoute(const LiveStreamItem& stream);
[[nodiscard]] RouteRequest veskChannelRoute(const VeskItem& vesk, const QString& sectionId = {},
                                            const QString& channelId = {});
[[nodiscard]] RouteRequest personalPublicationRoute(const TolvaneUser& user);
// vesk may be null (a publication without one); kindLabel is "Публикация"
// or "Клип".
[[nodiscard]] RouteRequest lockedPublicationRoute(const VeskItem* vesk, const QString& lockReason,
                                                  const QString& kindLabel, LockedPublicationRecheck recheck);

// The flows of other areas a link leads to.
// The QR scanner as a full-screen route that handles initialLoginLink first;
// ends when the scanner closes.
[[nodiscard]] QCoro::Task<void> showVeskQrScanner(LinkContext context, QString initialLoginLink);
// The profile preview as a modal bottom sheet; ends when it closes.
[[nodiscard]] QCoro::Task<void> showUserProfilePreview(LinkContext context, TolvaneUser user);
// The photo viewer; false when the context is gone or the app is locked.
[[nodiscard]] QCoro::Task<bool> openProfilePhoto(LinkContext context, AppState& state, QString userId, QString photoId);
// The user's personal publications page; ends when it closes.
[[nodiscard]] QCoro::Task<void> openUserPublicationPage(LinkContext context, TolvaneUser user);

} // namespace vesk

Q_DECLARE_METATYPE(vesk::LockedPublicationRecheck)
