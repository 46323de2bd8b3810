#pragma once

#include "core/json/json_value.h"
#include "core/models/ad_disclosure.h"
#include "core/models/nested.h"
#include "core/models/tolvane_user.h"
#include "core/models/vesk_item.h"
#include "core/util/instant.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace vesk {

// The lighter record of a post on a creator's channel page, with counts by
// reaction and a moderation state.
class CreatorChannelPostItem {
public:
    // Reaction key (trimmed, unique) to count, in first-seen order.
    using Reactions = std::vector<std::pair<QString, qint64>>;

    struct Fields {
        bool matureContent = false;
        QString id;
        QString title;
        QString body;
        TolvaneUser author;
        Nested<VeskItem> vesk;
        QString accessLevel;
        Instant createdAt;
        QString imageUrl;
        QString videoUrl;
        QString releaseType;
        QString shareUrl;
        QString viewerReaction;
        bool canView = true;
        bool isLocked = false;
        bool canDelete = false;
        Reactions reactions;
        AdDisclosure adDisclosure;
        bool isAiGenerated = false;
        QString moderationStatus;
        QString moderationReason;
        std::optional<Instant> moderationDeadlineAt;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    CreatorChannelPostItem() = default;
    explicit CreatorChannelPostItem(Fields fields) : m(std::move(fields)) {}
    [[nodiscard]] static CreatorChannelPostItem fromJson(const JsonObject& json);
    // The same post published in `vesk`.
    [[nodiscard]] CreatorChannelPostItem withVesk(VeskItem vesk) const
    {
        Fields fields = m;
        fields.vesk = std::move(vesk);
        return CreatorChannelPostItem(std::move(fields));
    }

    [[nodiscard]] const Fields& fields() const noexcept { return m; }
    [[nodiscard]] bool matureContent() const noexcept { return m.matureContent; }
    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& body() const noexcept { return m.body; }
    [[nodiscard]] const TolvaneUser& author() const noexcept { return m.author; }
    [[nodiscard]] const VeskItem* vesk() const noexcept { return m.vesk.get(); }
    [[nodiscard]] const QString& accessLevel() const noexcept { return m.accessLevel; }
    [[nodiscard]] Instant createdAt() const noexcept { return m.createdAt; }
    [[nodiscard]] const QString& imageUrl() const noexcept { return m.imageUrl; }
    [[nodiscard]] const QString& videoUrl() const noexcept { return m.videoUrl; }
    [[nodiscard]] const QString& releaseType() const noexcept { return m.releaseType; }
    [[nodiscard]] const QString& shareUrl() const noexcept { return m.shareUrl; }
    [[nodiscard]] const QString& viewerReaction() const noexcept { return m.viewerReaction; }
    [[nodiscard]] bool canView() const noexcept { return m.canView; }
    [[nodiscard]] bool isLocked() const noexcept { return m.isLocked; }
    [[nodiscard]] bool canDelete() const noexcept { return m.canDelete; }
    [[nodiscard]] const Reactions& reactions() const noexcept { return m.reactions; }
    [[nodiscard]] const AdDisclosure& adDisclosure() const noexcept { return m.adDisclosure; }
    [[nodiscard]] bool isAiGenerated() const noexcept { return m.isAiGenerated; }
    [[nodiscard]] const QString& moderationStatus() const noexcept { return m.moderationStatus; }
    [[nodiscard]] const QString& moderationReason() const noexcept { return m.moderationReason; }
    [[nodiscard]] const std::optional<Instant>& moderationDeadlineAt() const noexcept { return m.moderationDeadlineAt; }

    [[nodiscard]] TolvaneUser sourceUser() const;
    [[nodiscard]] bool isVideoRelease() const noexcept;
    [[nodiscard]] bool isRejectedByModeration() const noexcept { return m.moderationStatus == QLatin1String("rejected"); }
    [[nodiscard]] bool isPendingModeration() const noexcept { return m.moderationStatus == QLatin1String("pending"); }
    [[nodiscard]] qint64 reactionTotal() const noexcept;

    friend bool operator==(const CreatorChannelPostItem&, const CreatorChannelPostItem&) = default;

private:
    Fields m;
};

} // namespace vesk
