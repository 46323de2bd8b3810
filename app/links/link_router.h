#pragma once

#include "app/links/link_context.h"

#include "core/links/tolvane_link_launcher.h"
#include "core/state/people/mention_target.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace vesk {

class AppState;

// How an in-app link ended. A dismissed choice is the user's own doing and
// is reported to nobody; notFound covers a missing, hidden or failed target,
// a gone context and an account that changed on the way.
enum class TolvaneAppLinkOutcome { opened, notFound, dismissed };

// Opens what a service link points to (a QR-login link, a post, clip,
// story, live stream, vesk or profile). With waitForClose it ends once the
// pushed screen has closed, else right after the push; sheets and dialogs of
// the profile flows are waited for either way.
[[nodiscard]] QCoro::Task<TolvaneAppLinkOutcome> openTolvaneAppLinkWithOutcome(LinkContext context, QString text,
                                                                               AppState& state, bool waitForClose = true);
// True when a screen, sheet or dialog target was opened.
[[nodiscard]] QCoro::Task<bool> openTolvaneAppLink(LinkContext context, QString text, AppState& state,
                                                   bool waitForClose = true);

// Any link found in content: the service link first, else (unless it is a
// service link or starts with "@") the system launcher for a safe external
// link. Failures go into the state's error text and a snack bar; a dismissed
// choice reports nothing.
[[nodiscard]] QCoro::Task<bool> openTolvaneContentLink(LinkContext context, QString text, AppState& state,
                                                       TolvaneLinkLauncher launcher = TolvaneLinkLauncher());

// The target of a structured mention, opened only when what is found has
// the mention's own identifier.
[[nodiscard]] QCoro::Task<bool> openStructuredMention(LinkContext context, MentionTarget target, AppState& state);

} // namespace vesk
