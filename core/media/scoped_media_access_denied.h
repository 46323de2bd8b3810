#pragma once

#include "core/util/errors.h"

namespace vesk {

// The service refuses scoped media to the account ("ScopedMediaAccessDenied: ...").
class ScopedMediaAccessDenied : public VeskError {
public:
    using VeskError::VeskError;
    [[nodiscard]] QString toString() const override;
};

} // namespace vesk
