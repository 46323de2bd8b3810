#pragma once

#include "core/config/build_settings.h"

#include <QByteArray>
#include <QString>

// The sandbox profile: the client of scripts/run and the end-to-end tests,
// talking to tools/sandbox. Its hosts, its pinned route key and the CA it
// trusts are read from the sandbox's data folder when the program starts;
// they exist only in a build that links vesk_build_profile_sandbox. The
// production and test profiles never read that folder.
namespace vesk::config {

struct SandboxProfile {
    BuildSettings settings;
    QString pinnedRouteKeys; // "keyid:base64url"
    QByteArray caCertificatePem;
    QString error; // empty when the folder held a usable profile
};

// $VESK_SANDBOX_DATA, else the folder scripts/run uses (fixed at build time).
[[nodiscard]] QString sandboxDataFolder();

// Reads client.json and the CA certificate it names. On any fault `error`
// says what and the settings stay empty, so nothing is trusted.
[[nodiscard]] SandboxProfile readSandboxProfile(const QString& folder);

} // namespace vesk::config
