#pragma once

#include "core/state/app_state_facet.h"
#include "core/state/live_lifecycle_update.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

class CommentItem;
class LiveStreamItem;

// The community part of the state (comments, reactions, views, live streams,
// channel members and roles, community manifests): the one port through
// which the core, the screens and the other parts reach it.
class AppStateCommunity : public AppStateFacet {
public:
    using CommentFilter = std::function<QList<CommentItem>(const QList<CommentItem>&)>;

    // ---- shared links: the live stream a link names ----
    // The stream's present state from the service; no stream when it is gone.
    [[nodiscard]] virtual QCoro::Task<LiveLifecycleUpdate> refreshLiveStreamLifecycle(QString id) = 0;

    // ---- the blocking purge ----
    [[nodiscard]] virtual QList<CommentItem> openPublicationComments() const = 0;
    virtual void setOpenPublicationComments(QList<CommentItem> comments) = 0;
    // Records the blocked author in every loaded collection of the account
    // and stores the filtered list where comments were removed.
    virtual void transformCommentCollections(const CommentFilter& filter, const QString& blockedAuthorId) = 0;
    virtual void unblockCommentAuthor(const QString& authorId) = 0;
    virtual void filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep) = 0;
};

} // namespace vesk
