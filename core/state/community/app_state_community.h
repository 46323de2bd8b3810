#pragma once

#include "core/state/app_state_facet.h"
#include "core/state/live_lifecycle_update.h"

#include <QHash>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

class CommentCollections;
class CommentItem;
class LiveStreamItem;
class PostItem;

// The community part of the state (comments, reactions, views, live streams,
// channel members and roles, community manifests): the one port through
// which the core, the screens and the other parts reach it.
class AppStateCommunity : public AppStateFacet {
public:
    using CommentTransform = std::function<QList<CommentItem>(const QList<CommentItem>&)>;
    struct CommentTransformOptions {
        // Only the collections whose path starts with it; empty: every one.
        QString collectionPrefix{};
        // Hidden from now on in every collection reached; empty: none.
        QString blockedAuthorId{};
    };

    // ---- shared links: the live stream a link names ----
    // The stream's present state from the service; no stream when it is gone.
    [[nodiscard]] virtual QCoro::Task<LiveLifecycleUpdate> refreshLiveStreamLifecycle(QString id) = 0;

    // ---- comment collections ----
    // The comments of the collection shown now.
    [[nodiscard]] virtual const QList<CommentItem>& comments() const = 0;
    virtual void setComments(QList<CommentItem> comments) = 0;
    [[nodiscard]] virtual const CommentCollections& commentCollections() const = 0;
    // Changes the comments of every current collection the options reach;
    // a collection takes the result only when it lost a comment id, and
    // records a newly blocked author. `comments` follows the collection
    // shown now. Does not notify: the caller does.
    virtual void transformCommentCollections(const CommentTransform& transform,
                                             const CommentTransformOptions& options) = 0;
    virtual void unblockCommentAuthor(const QString& authorId) = 0;
    virtual void filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep) = 0;

    // ---- posts opened in detail ----
    // Publication key → post; the content part changes entries in place.
    using OpenedPosts = QHash<QString, PostItem>;
    [[nodiscard]] virtual OpenedPosts& openedPosts() = 0;
};

} // namespace vesk
