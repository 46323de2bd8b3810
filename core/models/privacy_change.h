#pragma once

#include "core/json/json_value.h"
#include "core/models/privacy_settings.h"

namespace vesk {

// One optimistic edit of the privacy settings: the written keys whose value
// changed, and the settings after the edit. Laid over newer settings (the
// service's answer to an earlier edit), it keeps both edits.
class PrivacyChange {
public:
    // The target holds its own copies of the allowed-user lists, so a later
    // edit of a list cannot alter a change already queued.
    PrivacyChange(const PrivacySettings& before, const PrivacySettings& after);

    [[nodiscard]] const PrivacySettings& target() const noexcept { return m_target; }
    // The changed keys of PrivacySettings::toJson with their new values, in
    // the writer's order: the body of the security update.
    [[nodiscard]] const JsonObject& fields() const noexcept { return m_fields; }

    // The settings written, the changed keys put over them and read back;
    // allowed users from the target only for the lists this change edits.
    [[nodiscard]] PrivacySettings applyTo(const PrivacySettings& settings) const;

private:
    PrivacySettings m_target;
    JsonObject m_fields;
};

} // namespace vesk
