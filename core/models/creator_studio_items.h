#pragma once

#include "core/json/json_value.h"

namespace vesk {

// The creator's statistics; all zero is the empty value.
class CreatorInsights {
public:
    struct Fields {
        qint64 followers = 0;
        qint64 posts = 0;
        qint64 stories = 0;
        qint64 shorts = 0;
        qint64 followersGained = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    CreatorInsights() = default;
    explicit CreatorInsights(Fields fields) : m(fields) {}

    [[nodiscard]] static CreatorInsights fromJson(const JsonObject& json);

    [[nodiscard]] qint64 followers() const noexcept { return m.followers; }
    [[nodiscard]] qint64 posts() const noexcept { return m.posts; }
    [[nodiscard]] qint64 stories() const noexcept { return m.stories; }
    [[nodiscard]] qint64 shorts() const noexcept { return m.shorts; }
    [[nodiscard]] qint64 followersGained() const noexcept { return m.followersGained; }

    friend bool operator==(const CreatorInsights&, const CreatorInsights&) = default;

private:
    Fields m;
};

// Wallet balances in stars.
class WalletSnapshot {
public:
    struct Fields {
        qint64 availableToSpend = 0;
        qint64 availableToWithdraw = 0;
        qint64 onHold = 0;
        qint64 adBalance = 0;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    WalletSnapshot() = default;
    explicit WalletSnapshot(Fields fields) : m(fields) {}

    // Reads the "wallet" map when there is one, else the answer itself.
    [[nodiscard]] static WalletSnapshot fromJson(const JsonObject& json);

    [[nodiscard]] qint64 availableToSpend() const noexcept { return m.availableToSpend; }
    [[nodiscard]] qint64 availableToWithdraw() const noexcept { return m.availableToWithdraw; }
    [[nodiscard]] qint64 onHold() const noexcept { return m.onHold; }
    [[nodiscard]] qint64 adBalance() const noexcept { return m.adBalance; }

    friend bool operator==(const WalletSnapshot&, const WalletSnapshot&) = default;

private:
    Fields m;
};

// A requirement of the creator-studio progress; the client keeps none of it.
class CreatorStudioRequirement {
public:
    [[nodiscard]] static CreatorStudioRequirement fromJson(const JsonObject& json);
    friend bool operator==(const CreatorStudioRequirement&, const CreatorStudioRequirement&) = default;
};

// The creator-studio progress answer, read and not kept.
class CreatorStudioSnapshot {
public:
    [[nodiscard]] static CreatorStudioSnapshot fromJson(const JsonObject& json);
    friend bool operator==(const CreatorStudioSnapshot&, const CreatorStudioSnapshot&) = default;
};

} // namespace vesk
