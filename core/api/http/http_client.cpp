#include "core/api/http/http_client.h"

namespace vesk {

HttpRequest::~HttpRequest() = default;
HttpResponse::~HttpResponse() = default;
HttpClient::~HttpClient() = default;

} // namespace vesk
