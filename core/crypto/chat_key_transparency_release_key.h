#pragma once

#include <QString>

namespace vesk {

// The Ed25519 public key (43 base64url characters) that signs every key
// transparency checkpoint this program accepts, fixed at build time from the
// CMake cache value VESK_KT_RELEASE_KEY. A test executable links the object
// library vesk_kt_release_key_test, whose definition replaces this one at
// link time. Blank when the build was not given one.
[[nodiscard]] const QString& keyTransparencyReleaseKey();

} // namespace vesk
