#pragma once

#include "app/links/link_context.h"

#include "core/state/people/mention_target.h"
#include "shared/navigation/route_request.h"

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

// The dialog that asks which profile a bare @name means when a user and a
// vesk share it; it answers "user" or "vesk" through its route.
[[nodiscard]] QUrl mentionCollisionDialogUrl();
[[nodiscard]] RouteRequest mentionCollisionDialogRoute(const QString& name);

// The choice once the dialog has closed; none when it was dismissed or the
// context is gone.
[[nodiscard]] QCoro::Task<std::optional<MentionEntityType>> chooseCollidingMentionTarget(LinkContext context,
                                                                                        QString name);

} // namespace vesk
