#pragma once

#include "core/json/json_value.h"
#include "tools/sandbox/sandbox_codes.h"

#include <optional>

namespace vesk::sandbox {

// The shortest password the service takes.
inline constexpr int kMinPasswordLength = 12;

struct Account;
struct ApiCall;
struct SandboxContext;

// Issues a code and "mails" it: the console and the log show it.
void sendCode(SandboxContext& context, SandboxCodes::Purpose purpose, const QString& email, const QString& what);
// Throws the service's code errors: "code_not_found", "code_expired", "invalid_code".
void checkCode(SandboxContext& context, SandboxCodes::Purpose purpose, const QString& email, const QString& code);
// The account's password and two-factor steps: a demand to answer
// ({"password_required"} or {"mfa_required"}), none when both pass, or an
// ApiError for a wrong password or code.
[[nodiscard]] std::optional<JsonObject> accountStepDemand(SandboxContext& context, const Account& account,
                                                          const ApiCall& call);

} // namespace vesk::sandbox
