#include "app/links/link_router_failure.h"

#include "core/state/app_state.h"
#include "shared/navigation/ui_host.h"
#include "shared/snack/app_snack_bars.h"

namespace vesk {

LinkRouterFailure LinkRouterFailure::unsafeOrUnsupported()
{
    return {.code = QStringLiteral("unsafe_or_unsupported"), .message = QStringLiteral("Эту ссылку нельзя безопасно открыть.")};
}

LinkRouterFailure LinkRouterFailure::externalOpenFailed(const QString& normalizedLink)
{
    const bool mail = normalizedLink.startsWith(u"mailto:", Qt::CaseInsensitive);
    return {.code = QStringLiteral("external_open_failed"),
            .message = mail ? QStringLiteral("Не удалось открыть почтовое приложение.")
                            : QStringLiteral("Не удалось открыть ссылку в браузере.")};
}

LinkRouterFailure LinkRouterFailure::internalUnavailable()
{
    return {.code = QStringLiteral("internal_unavailable"),
            .message = QStringLiteral("Материал удалён, недоступен или скрыт настройками.")};
}

void reportLinkRouterFailure(const LinkContext& context, AppState& state, const LinkRouterFailure& failure)
{
    state.setError(failure.errorText());
    state.notifyListeners();
    if (!context.mounted()) {
        return;
    }
    if (AppSnackBars* bars = context.navigator->snackBars()) {
        // The message is already the user's text: shown as written, not
        // through the error wording.
        bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = failure.message});
    }
}

} // namespace vesk
