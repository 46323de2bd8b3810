#pragma once

#include "engine/vesk_app_host.h"

// The entry point that app exports and vesk resolves by name after loading
// data/libapp.so. Returns 0 when the application's root is in the window,
// non-zero when it could not start (the reason is already on stderr).
extern "C" {

using VeskAppMainFunction = int (*)(const vesk::VeskAppHost* host);

__attribute__((visibility("default"))) int vesk_app_main(const vesk::VeskAppHost* host);
}

namespace vesk {

inline constexpr char kVeskAppMainSymbol[] = "vesk_app_main";

} // namespace vesk
