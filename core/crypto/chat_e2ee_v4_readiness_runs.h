#pragma once

// The service's pending readiness runs, by "uid:session". Internal to the
// service's sources.

#include "core/crypto/chat_e2ee_v4_service.h"
#include "core/util/async/shared_task.h"

#include <QHash>
#include <QString>

#include <memory>

namespace vesk {

struct ChatE2EEV4Service::ReadinessRuns {
    // An entry lives while its run is pending; the run removes it as it ends.
    QHash<QString, std::shared_ptr<SharedTask<ChatE2EEV4ReadyResult>>> byKey;
};

} // namespace vesk
