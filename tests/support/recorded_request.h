#pragma once

#include "tools/http_server/http_request.h"

namespace vesk::test {

// One request as the fake service received it.
using RecordedRequest = server::Request;

} // namespace vesk::test
