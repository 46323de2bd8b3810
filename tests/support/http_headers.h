#pragma once

#include "tools/http_server/http_headers.h"

namespace vesk::test {

using server::HttpHeaders;

} // namespace vesk::test
