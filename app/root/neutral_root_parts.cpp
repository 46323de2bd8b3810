#include "app/root/neutral_root_parts.h"

namespace vesk {

QCoro::Task<void> NeutralRootUpdates::checkForMandatoryUpdate(bool, bool)
{
    co_return;
}

QCoro::Task<void> NeutralRootUpdates::consumeInitialUpdatePushOrCheck()
{
    co_return;
}

QCoro::Task<void> NeutralRootUpdates::afterFirstLoad()
{
    co_return;
}

QCoro::Task<bool> NeutralRootUpdates::prepareBackendBinding()
{
    co_return true;
}

QCoro::Task<void> NeutralRootNativeCalls::retryPendingOpen()
{
    co_return;
}

QCoro::Task<bool> NeutralRootNativeCalls::consumeInitialAppUpdateOpen()
{
    co_return false;
}

QCoro::Task<void> NeutralRootNativeCalls::consumeNativeCallIntent()
{
    co_return;
}

QCoro::Task<void> NeutralRootNativeCalls::registerIosVoipPush()
{
    co_return;
}

QCoro::Task<void> NeutralRootNativeCalls::clearAllLocalCallUiAfterSignOut()
{
    co_return;
}

QCoro::Task<bool> NeutralRootLinkOpener::openTolvaneAppLink(UiHost&, QString, AppState&, bool)
{
    co_return false;
}

RootPartsFactory neutralRootPartsFactory()
{
    return {};
}

} // namespace vesk
