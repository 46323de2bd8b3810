#pragma once

#include "core/models/comment_item.h"
#include "core/models/live_stream_item.h"
#include "core/state/community/app_state_community.h"

#include <QHash>
#include <QSet>

namespace vesk {

// The community part until it is built: the open publication's comments,
// keyed comment collections with their blocked authors, and live streams,
// held in memory; it finds no stream for a link.
class NeutralAppStateCommunity : public AppStateCommunity {
public:
    struct Collection {
        QList<CommentItem> comments;
        QSet<QString> blockedAuthors;
        qint64 revision = 0;
        QString cursor;
    };

    void resetAccountStep(AccountResetStep step) override;
    [[nodiscard]] QCoro::Task<LiveLifecycleUpdate> refreshLiveStreamLifecycle(QString id) override;

    [[nodiscard]] QList<CommentItem> openPublicationComments() const override { return openComments; }
    void setOpenPublicationComments(QList<CommentItem> comments) override { openComments = std::move(comments); }
    void transformCommentCollections(const CommentFilter& filter, const QString& blockedAuthorId) override;
    void unblockCommentAuthor(const QString& authorId) override;
    void filterLiveStreams(const std::function<bool(const LiveStreamItem&)>& keep) override;

    QList<CommentItem> openComments;
    // The collection the open publication shows, if any.
    QString openCollectionKey;
    QHash<QString, Collection> collections;
    QList<LiveStreamItem> liveStreams;
};

} // namespace vesk
