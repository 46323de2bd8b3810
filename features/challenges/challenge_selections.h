#pragma once

#include "core/challenges/creator_challenge_item.h"
#include "core/models/vesk_item.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

namespace vesk::challenges {

using Submissions = std::vector<CreatorChallengeSubmission>;
using Completions = std::vector<CreatorChallengeCompletion>;

// What the list and detail screens show of the loaded records; pure, so
// the screens recompute them on every use.

// Every listed submission of the challenges with an id, one per id: a later
// one replaces the earlier value in its place.
[[nodiscard]] Submissions collectSubmissions(const std::vector<CreatorChallengeItem>& challenges);
// The loaded submissions, then the challenge's own, that belong to it.
[[nodiscard]] Submissions submissionsFor(const Submissions& loaded, const CreatorChallengeItem& challenge);
// The challenge's approved completion, if any.
[[nodiscard]] std::optional<CreatorChallengeCompletion> completionFor(const CreatorChallengeItem& challenge);
// The challenge's completions that name a vesk, one per stable key.
[[nodiscard]] Completions completionsFor(const CreatorChallengeItem& challenge);
// One entry per stable key, a later one replacing the earlier in its place.
[[nodiscard]] Completions uniqueCompletions(const Completions& completions);

// The detail screen's lists as it starts: what it was handed, else the
// challenge's own.
[[nodiscard]] Submissions detailSubmissions(const Submissions& given, const CreatorChallengeItem& challenge);
[[nodiscard]] Completions detailCompletions(const Completions& given, const CreatorChallengeItem& challenge);

// Vesks that may not enter again, each once, in the order found.
[[nodiscard]] QStringList blockedVeskIds(const Submissions& submissions, const Completions& completions);
// The managed vesks, in order, where the viewer is owner or admin and that
// are not blocked.
[[nodiscard]] QList<VeskItem> eligibleVesks(const QList<VeskItem>& manageable, const QStringList& blocked);
[[nodiscard]] bool hasAvailableVesk(const QList<VeskItem>& manageable, const QStringList& blocked);
[[nodiscard]] std::optional<CreatorChallengeCompletion> shownCompletion(const Completions& completions);
[[nodiscard]] bool rewardReceived(const Submissions& submissions, const Completions& completions);
// Manual verifications always; other completions unless an approved
// submission of the same vesk already stands for them.
[[nodiscard]] Completions completionCards(const Completions& completions, const Submissions& submissions);
// The returned submission first; the former entries of its vesk go.
[[nodiscard]] Submissions mergeReturnedSubmission(const Submissions& former, const CreatorChallengeSubmission& returned);

} // namespace vesk::challenges
