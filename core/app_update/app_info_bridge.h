#pragma once

#include "core/app_update/app_installation_info.h"
#include "core/app_update/app_update_offer.h"
#include "core/app_update/app_update_progress.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace vesk {

class BinaryMessenger;
class WindowsUpdateRuntime;

// The application logic's side of "tolvane/app_info": the installation,
// the update calls and the runtime's progress. Expected failures answer a
// "failed" record and never throw.
class AppInfoBridge : public std::enable_shared_from_this<AppInfoBridge> {
public:
    // The messenger must outlive the bridge.
    AppInfoBridge(BinaryMessenger* messenger, std::shared_ptr<WindowsUpdateRuntime> runtime);

    // "getInfo"; none for a null or incomplete answer, a platform error or a
    // missing handler. On "windows" the runtime learns the update folder.
    [[nodiscard]] QCoro::Task<std::optional<AppInstallationInfo>> read();
    [[nodiscard]] QCoro::Task<AppUpdateProgress> startUpdate(AppUpdateOffer offer);
    // On the desktop the runtime's own record; nothing is sent.
    [[nodiscard]] QCoro::Task<AppUpdateProgress> updateProgress();
    [[nodiscard]] QCoro::Task<bool> openStore(AppUpdateOffer offer);
    // Hands the verified installer to the desktop program.
    [[nodiscard]] QCoro::Task<AppUpdateProgress> installUpdate(std::optional<AppUpdateOffer> offer);

    [[nodiscard]] WindowsUpdateRuntime& runtime() const noexcept { return *m_runtime; }

private:
    BinaryMessenger* m_messenger;
    std::shared_ptr<WindowsUpdateRuntime> m_runtime;
};

} // namespace vesk
