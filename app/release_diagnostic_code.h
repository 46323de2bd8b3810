#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace vesk {

// Kinds of failure counted by the local diagnostics, in their stored order.
// This build records framework, render and uncaught only.
enum class ReleaseDiagnosticCode : std::uint8_t { framework, render, uncaught, nativeStartup, orientation };

// The stored name ("framework", "nativeStartup", …).
[[nodiscard]] QString releaseDiagnosticCodeName(ReleaseDiagnosticCode code);
[[nodiscard]] std::optional<ReleaseDiagnosticCode> releaseDiagnosticCodeFromName(const QString& name);

} // namespace vesk
