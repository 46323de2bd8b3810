#include "features/challenges/challenge_selections.h"

#include <QHash>

#include <algorithm>

namespace vesk::challenges {

namespace {

// One entry per key in first-seen order; a later entry replaces the value.
template <typename T, typename Key>
std::vector<T> uniqueBy(const std::vector<T>& entries, Key key)
{
    std::vector<T> result;
    QHash<QString, std::size_t> at;
    for (const T& entry : entries) {
        const QString k = key(entry);
        const auto found = at.constFind(k);
        if (found != at.cend()) {
            result[*found] = entry;
        } else {
            at.insert(k, result.size());
            result.push_back(entry);
        }
    }
    return result;
}

QString submissionId(const CreatorChallengeSubmission& submission)
{
    return submission.id();
}

QString stableKeyOf(const CreatorChallengeCompletion& completion)
{
    return completion.stableKey();
}

Completions ownCompletions(const CreatorChallengeItem& challenge)
{
    Completions all = challenge.completions();
    if (challenge.completion()) {
        all.push_back(*challenge.completion());
    }
    return all;
}

} // namespace

Submissions collectSubmissions(const std::vector<CreatorChallengeItem>& challenges)
{
    Submissions all;
    for (const CreatorChallengeItem& challenge : challenges) {
        for (const CreatorChallengeSubmission& submission : challenge.submissions()) {
            if (!submission.id().isEmpty()) {
                all.push_back(submission);
            }
        }
    }
    return uniqueBy(all, submissionId);
}

Submissions submissionsFor(const Submissions& loaded, const CreatorChallengeItem& challenge)
{
    Submissions matching;
    const auto take = [&](const Submissions& from) {
        for (const CreatorChallengeSubmission& submission : from) {
            if (!submission.id().isEmpty() && submission.challengeId() == challenge.challengeId()) {
                matching.push_back(submission);
            }
        }
    };
    take(loaded);
    take(challenge.submissions());
    return uniqueBy(matching, submissionId);
}

std::optional<CreatorChallengeCompletion> completionFor(const CreatorChallengeItem& challenge)
{
    for (const CreatorChallengeCompletion& completion : challenge.completions()) {
        if (completion.challengeId() == challenge.challengeId() && completion.approved()) {
            return completion;
        }
    }
    const auto& single = challenge.completion();
    if (single && single->challengeId() == challenge.challengeId() && single->approved()) {
        return single;
    }
    return std::nullopt;
}

Completions completionsFor(const CreatorChallengeItem& challenge)
{
    Completions matching;
    for (const CreatorChallengeCompletion& completion : ownCompletions(challenge)) {
        if (completion.challengeId() == challenge.challengeId() && !completion.veskId().isEmpty()) {
            matching.push_back(completion);
        }
    }
    return uniqueBy(matching, stableKeyOf);
}

Completions uniqueCompletions(const Completions& completions)
{
    return uniqueBy(completions, stableKeyOf);
}

Submissions detailSubmissions(const Submissions& given, const CreatorChallengeItem& challenge)
{
    if (!given.empty()) {
        return given;
    }
    if (challenge.submission()) {
        return {*challenge.submission()};
    }
    return {};
}

Completions detailCompletions(const Completions& given, const CreatorChallengeItem& challenge)
{
    return uniqueCompletions(given.empty() ? ownCompletions(challenge) : given);
}

QStringList blockedVeskIds(const Submissions& submissions, const Completions& completions)
{
    QStringList blocked;
    const auto add = [&](const QString& id) {
        if (!id.isEmpty() && !blocked.contains(id)) {
            blocked.append(id);
        }
    };
    for (const CreatorChallengeSubmission& submission : submissions) {
        if (submission.blocksNewSubmission()) {
            add(submission.veskId());
        }
    }
    for (const CreatorChallengeCompletion& completion : completions) {
        if (completion.blocksNewSubmission()) {
            add(completion.veskId());
        }
    }
    return blocked;
}

QList<VeskItem> eligibleVesks(const QList<VeskItem>& manageable, const QStringList& blocked)
{
    QList<VeskItem> eligible;
    for (const VeskItem& vesk : manageable) {
        if (vesk.canSubmitChallenges() && !blocked.contains(vesk.id())) {
            eligible.append(vesk);
        }
    }
    return eligible;
}

bool hasAvailableVesk(const QList<VeskItem>& manageable, const QStringList& blocked)
{
    return !eligibleVesks(manageable, blocked).isEmpty();
}

std::optional<CreatorChallengeCompletion> shownCompletion(const Completions& completions)
{
    const auto found = std::find_if(completions.begin(), completions.end(),
                                    [](const CreatorChallengeCompletion& c) { return c.approved(); });
    if (found == completions.end()) {
        return std::nullopt;
    }
    return *found;
}

bool rewardReceived(const Submissions& submissions, const Completions& completions)
{
    return std::any_of(submissions.begin(), submissions.end(), [](const auto& s) { return s.approved(); })
        || std::any_of(completions.begin(), completions.end(), [](const auto& c) { return c.approved(); });
}

Completions completionCards(const Completions& completions, const Submissions& submissions)
{
    Completions cards;
    for (const CreatorChallengeCompletion& completion : completions) {
        const bool standsForItself = std::any_of(submissions.begin(), submissions.end(), [&](const auto& s) {
            return s.approved() && s.veskId() == completion.veskId();
        });
        if (completion.source() == u"manual_verification" || !standsForItself) {
            cards.push_back(completion);
        }
    }
    return cards;
}

Submissions mergeReturnedSubmission(const Submissions& former, const CreatorChallengeSubmission& returned)
{
    Submissions merged{returned};
    for (const CreatorChallengeSubmission& submission : former) {
        if (submission.veskId() != returned.veskId()) {
            merged.push_back(submission);
        }
    }
    return merged;
}

} // namespace vesk::challenges
