#pragma once

#include "core/state/host/neutral_content_access.h"

namespace vesk {

class AppStateContent;

// The content part as the account facets see it: its clip lists and loads
// come from the state's content part; what that part does not offer yet
// (post, story and channel-post lists, deletion marks, the feed flags) is
// held here neutrally.
class AppStateContentAccess final : public NeutralContentAccess {
public:
    explicit AppStateContentAccess(AppStateContent& content);

    [[nodiscard]] QList<ShortItem> clipFeed() const override;
    [[nodiscard]] QList<ShortItem> profileClips() const override;
    [[nodiscard]] QList<ShortItem> catalogClips() const override;
    [[nodiscard]] QList<ShortItem> cachedClips() const override;
    [[nodiscard]] QSet<QString> removedClipIds() const override;
    [[nodiscard]] QSet<QString> removedClipPublicationKeys() const override;
    void filterClips(const std::function<bool(const ShortItem&)>& keep) override;

    [[nodiscard]] QCoro::Task<void> loadProfileContent() override;
    [[nodiscard]] QCoro::Task<void> loadFeed() override;
    [[nodiscard]] QCoro::Task<void> loadStories() override;
    [[nodiscard]] QCoro::Task<void> loadShorts() override;
    [[nodiscard]] QCoro::Task<void> loadHomeCompanionClips() override;
    [[nodiscard]] QCoro::Task<void> loadCatalogRecommendations(bool reportFailures) override;
    void applyReportedContentVisibility() override;

private:
    AppStateContent& m_content;
};

} // namespace vesk
