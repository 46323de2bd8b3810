#pragma once

#include "core/models/comment_item.h"
#include "core/models/live_stream_item.h"
#include "core/models/post_item.h"
#include "core/state/community/app_state_community.h"
#include "core/state/community/content_comments_state.h"

namespace vesk {

class StateHost;

// The community part as far as it is built: the comment collections of the
// account with the comments shown now, and live streams, held in memory; it
// finds no stream for a link. Without a host (tests) every collection
// counts as the current account's.
class NeutralAppStateCommunity : public AppStateCommunity {
public:
    NeutralAppStateCommunity() = default;
    explicit NeutralAppStateCommunity(StateHost& host) : m_host(&host) {}

    void resetAccountStep(AccountResetStep step) override;
    [[nodiscard]] QCoro::Task<LiveLifecycleUpdate> refreshLiveStreamLifecycle(QString id) override;

    [[nodiscard]] const QList<CommentItem>& comments() const override { return activeComments; }
    void setComments(QList<CommentItem> comments) override { activeComments = std::move(comments); }
    [[nodiscard]] const CommentCollections& commentCollections() const override { return collections; }
    void transformCommentCollections(const CommentTransform& transform,
                                     const CommentTransformOptions& options) override;
    void unblockCommentAuthor(const QString& authorId) override;
    void filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep) override;
    [[nodiscard]] OpenedPosts& openedPosts() override { return opened; }

    // Where the live list is kept elsewhere (the content part), the filter
    // goes there instead of to `liveStreams`.
    using LiveStreamsFilter = std::function<void(const std::function<bool(const LiveStreamItem&)>&)>;
    void setLiveStreamsFilter(LiveStreamsFilter filter) { m_liveStreamsFilter = std::move(filter); }

    // Whether the collection belongs to the account signed in now.
    [[nodiscard]] bool isCurrentCollection(const ContentCommentsState& collection) const;

    QList<CommentItem> activeComments;
    // The collection shown now, if any.
    QString activeCommentCollectionPath;
    CommentCollections collections;
    QList<LiveStreamItem> liveStreams;
    OpenedPosts opened;

private:
    StateHost* m_host = nullptr;
    LiveStreamsFilter m_liveStreamsFilter;
};

} // namespace vesk
