#pragma once

#include "app/links/link_context.h"

#include <QString>

namespace vesk {

class AppState;

// Why a tapped link opened nothing: the code goes into the state's error
// text as "link_router:" + code, the message into a snack bar.
struct LinkRouterFailure {
    QString code;
    QString message;

    // Not a service link and no safe external link either.
    [[nodiscard]] static LinkRouterFailure unsafeOrUnsupported();
    // The system launcher did not open normalizedLink (a "mailto:" link names
    // the mail program, any other the browser).
    [[nodiscard]] static LinkRouterFailure externalOpenFailed(const QString& normalizedLink);
    // A service link or an "@" text whose target could not be opened.
    [[nodiscard]] static LinkRouterFailure internalUnavailable();

    [[nodiscard]] QString errorText() const { return QStringLiteral("link_router:") + code; }
};

// Sets the state's error text (and notifies), then shows the message when
// the context is still mounted and its navigator has snack bars.
void reportLinkRouterFailure(const LinkContext& context, AppState& state, const LinkRouterFailure& failure);

} // namespace vesk
