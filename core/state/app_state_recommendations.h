#pragma once

namespace vesk {

// The state's recommendation-event client as the state core uses it.
class AppStateRecommendations {
public:
    AppStateRecommendations() = default;
    AppStateRecommendations(const AppStateRecommendations&) = delete;
    AppStateRecommendations& operator=(const AppStateRecommendations&) = delete;
    virtual ~AppStateRecommendations();

    // Cancels the batch timer and drops the queued events.
    virtual void discardPending() = 0;
    // Refuses further events and drops the queued ones.
    virtual void dispose() = 0;
};

} // namespace vesk
