#pragma once

#include <QString>

#include <optional>

namespace vesk {

class UiHost;

// Where a viewed publication came from, as its engagement is reported.
struct PublicationRecommendation {
    QString requestId;
    QString surface;
    QString source;
    qint64 policyVersion = 0;
    std::optional<qint64> position;

    friend bool operator==(const PublicationRecommendation&, const PublicationRecommendation&) = default;
};

// The publication a screen shows, for the viewers it opens. No screen
// provides one yet, so every lookup answers none.
class PublicationEngagementScope {
public:
    [[nodiscard]] static const PublicationEngagementScope* maybeOf(const UiHost& context);

    [[nodiscard]] const std::optional<PublicationRecommendation>& recommendation() const { return m_recommendation; }

private:
    std::optional<PublicationRecommendation> m_recommendation;
};

} // namespace vesk
