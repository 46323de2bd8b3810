#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace vesk {

enum class TolvaneAppLinkKind { post, short_, story, live, vesk, profile };

// "TolvaneAppLinkKind.post", …
[[nodiscard]] QString toString(TolvaneAppLinkKind kind);

// A parsed link to the service's own content; fields that do not apply hold
// the empty text.
struct TolvaneAppLink {
    TolvaneAppLinkKind kind = TolvaneAppLinkKind::post;
    QString id{};
    QString repostId{};
    QString sectionId{};
    QString channelId{};
    QString photoId{};

    // Bare mentions, web-domain URLs (with or without scheme), root-relative
    // paths and the legacy pages; none for anything else. Pure: no state.
    [[nodiscard]] static std::optional<TolvaneAppLink> parse(QStringView text);

    // https on the web domain; identifiers percent-encoded.
    [[nodiscard]] QString canonicalUrl() const;

    friend bool operator==(const TolvaneAppLink&, const TolvaneAppLink&) = default;
};

[[nodiscard]] QString tolvanePostUrl(QStringView postId, QStringView repostId = {});
[[nodiscard]] QString tolvaneShortUrl(QStringView clipId, QStringView repostId);
[[nodiscard]] QString tolvaneVeskUrl(QStringView veskId);
// The username trimmed and one leading "@" removed first.
[[nodiscard]] QString tolvaneProfileUrl(QStringView username);

} // namespace vesk
