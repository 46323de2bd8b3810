#pragma once

#include <QString>

#include <functional>

namespace vesk {

// Turns the text of a failure into what the user reads. The application
// installs the user-facing error wording (userFacingErrorText) through
// UiServices; the kit does not depend on the API client for it.
using ErrorWording = std::function<QString(const QString& text)>;

// Without a wording installed an error shows the generic sentence, never
// its raw text.
[[nodiscard]] QString fallbackErrorWording(const QString& text);

} // namespace vesk
