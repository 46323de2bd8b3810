#pragma once

#include <QStringList>

namespace vesk {

// The arguments handed to app: argv without the program path, each decoded
// as UTF-8; one that is not valid UTF-8 becomes an empty string at its
// position.
[[nodiscard]] QStringList programArguments(int argc, const char* const* argv);

} // namespace vesk
