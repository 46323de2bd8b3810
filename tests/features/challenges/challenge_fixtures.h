#pragma once

#include "core/challenges/creator_challenge_item.h"
#include "core/json/json_parser.h"
#include "core/models/vesk_item.h"

#include <QByteArray>

namespace vesk::test {

// Records read from the service's own shapes, so the tests see what the
// readers make of them.
inline CreatorChallengeItem challengeOf(const char* json)
{
    return CreatorChallengeItem::fromJson(parseJson(QByteArray(json)).toObject());
}

inline CreatorChallengeSubmission submission(const char* id, const char* challengeId, const char* veskId,
                                             const char* status)
{
    return CreatorChallengeSubmission::fromJson(JsonObject{{QStringLiteral("id"), QString::fromUtf8(id)},
                                                           {QStringLiteral("challenge_id"), QString::fromUtf8(challengeId)},
                                                           {QStringLiteral("vesk_id"), QString::fromUtf8(veskId)},
                                                           {QStringLiteral("status"), QString::fromUtf8(status)}});
}

inline CreatorChallengeCompletion completion(const char* challengeId, const char* veskId, const char* status,
                                             const char* source, const char* veskTitle = "")
{
    return CreatorChallengeCompletion::fromJson(JsonObject{{QStringLiteral("vesk_id"), QString::fromUtf8(veskId)},
                                                           {QStringLiteral("status"), QString::fromUtf8(status)},
                                                           {QStringLiteral("source"), QString::fromUtf8(source)},
                                                           {QStringLiteral("vesk_title"), QString::fromUtf8(veskTitle)}},
                                                QString::fromUtf8(challengeId));
}

inline VeskItem vesk(const char* id, const char* title, const char* role)
{
    VeskItem::Fields fields;
    fields.id = QString::fromUtf8(id);
    fields.title = QString::fromUtf8(title);
    fields.viewerRole = QString::fromUtf8(role);
    return VeskItem(std::move(fields));
}

} // namespace vesk::test
