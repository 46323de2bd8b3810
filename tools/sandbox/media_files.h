#pragma once

#include "tools/http_server/http_request.h"
#include "tools/http_server/http_response.h"

namespace vesk::sandbox {

// A file of the media folder for GET or HEAD of "/demo/…", with one byte
// range when asked. Paths are plain names joined by "/" (no "..", no hidden
// files); anything else is 404.
[[nodiscard]] server::Response mediaFile(const QString& mediaFolder, const server::Request& request);

} // namespace vesk::sandbox
