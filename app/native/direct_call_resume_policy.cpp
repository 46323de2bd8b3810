#include "direct_call_resume_policy.h"

#include <array>

namespace vesk {

bool DirectCallResumePolicy::isTerminalStatus(const QString& status)
{
    static const std::array<QLatin1StringView, 10> kTerminal{
        QLatin1StringView("ended"),   QLatin1StringView("declined"), QLatin1StringView("missed"),
        QLatin1StringView("cancelled"), QLatin1StringView("completed"), QLatin1StringView("failed"),
        QLatin1StringView("expired"), QLatin1StringView("rejected"), QLatin1StringView("timed_out"),
        QLatin1StringView("timeout")};
    const QString normalized = status.trimmed().toLower();
    for (const QLatin1StringView terminal : kTerminal) {
        if (normalized == terminal) {
            return true;
        }
    }
    return false;
}

DirectCallResumePlan DirectCallResumePolicy::resolve(const QString& action, bool claimed, const QString& direction,
                                                     std::optional<bool> isCaller, bool localOwner,
                                                     const QString& status)
{
    const QString act = action.trimmed().toLower();
    const QString dir = direction.trimmed().toLower();
    const QString st = status.trimmed().toLower();
    DirectCallResumePlan plan;
    if (dir == u"incoming") {
        plan.incoming = true;
    } else if (dir == u"outgoing") {
        plan.incoming = false;
    } else if (isCaller) {
        plan.incoming = !*isCaller;
    } else {
        plan.incoming = act == u"answer" || act == u"decline";
    }
    plan.terminal = isTerminalStatus(st);
    plan.answeredElsewhere = !plan.terminal && st == u"active" && claimed && !localOwner;
    const bool open = !plan.terminal && !plan.answeredElsewhere;
    plan.resumeActive = open && st == u"active";
    plan.autoAnswer = open && (act == u"answer" || (plan.incoming && plan.resumeActive));
    return plan;
}

} // namespace vesk
