#pragma once

#include "tools/http_server/http_response.h"

namespace vesk::test {

// One answer of the fake service and how it is delivered (hold, drip, cut…).
using ScriptedResponse = server::Response;
using server::reasonPhrase;

} // namespace vesk::test
