#pragma once

#include <QString>

#include <optional>

namespace vesk {

struct DirectCallResumePlan {
    bool incoming = false;
    bool autoAnswer = false;
    bool resumeActive = false;
    bool terminal = false;
    bool answeredElsewhere = false;

    friend bool operator==(const DirectCallResumePlan&, const DirectCallResumePlan&) = default;
};

// How a call opened from a native intent resumes.
class DirectCallResumePolicy {
public:
    DirectCallResumePolicy() = delete;

    // Action, direction and status are trimmed and lower-cased here.
    [[nodiscard]] static DirectCallResumePlan resolve(const QString& action, bool claimed, const QString& direction,
                                                      std::optional<bool> isCaller, bool localOwner,
                                                      const QString& status);
    [[nodiscard]] static bool isTerminalStatus(const QString& status);
};

} // namespace vesk
