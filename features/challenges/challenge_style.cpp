#include "features/challenges/challenge_style.h"

#include "features/challenges/challenge_card_models.h"

namespace vesk {

QColor ChallengeStyle::classColor(const QString& statusClass)
{
    if (statusClass == u"approved") {
        return done();
    }
    if (statusClass == u"negative") {
        return attention();
    }
    return accent();
}

QString ChallengeStyle::classIcon(const QString& statusClass)
{
    if (statusClass == u"approved") {
        return QStringLiteral("check");
    }
    if (statusClass == u"negative") {
        return QStringLiteral("edit_note");
    }
    return QStringLiteral("flag");
}

QColor ChallengeStyle::toneColor(const QString& tone)
{
    return tone == u"done" ? done() : accent();
}

QString ChallengeStyle::introCountText(int activeCount)
{
    return challenges::introCountText(activeCount);
}

} // namespace vesk
