#pragma once

#include <QHash>
#include <QString>

#include <memory>

namespace vesk {

template <typename T>
class OneShot;

// What every ChatE2EEV4Service of one process shares: the tail of each
// account's ratchet mutation queue, so that all service objects of one
// account on this device wait in one line.
struct ChatE2EEV4Runtime {
    QHash<QString, std::shared_ptr<OneShot<void>>> ratchetMutationTails;

    // The one of this process, for the services the application makes.
    [[nodiscard]] static ChatE2EEV4Runtime& process();
};

} // namespace vesk
