#include "tests/support/response_script.h"

namespace vesk::test {

ResponseScript::ResponseScript() : m_fallback(ScriptedResponse::text(404, "not scripted\n")) {}

bool ResponseScript::Route::matches(const RecordedRequest& request) const
{
    if (method != "*" && method != request.method) {
        return false;
    }
    if (path.endsWith(QLatin1Char('*'))) {
        return request.path.startsWith(QStringView(path).chopped(1));
    }
    return request.path == path;
}

ResponseScript::Route& ResponseScript::routeFor(const QByteArray& method, const QString& path)
{
    for (auto& route : m_routes) {
        if (route.method == method && route.path == path) {
            return route;
        }
    }
    m_routes.append(Route{method, path, {}, {}});
    return m_routes.last();
}

void ResponseScript::on(const QByteArray& method, const QString& path, Handler handler)
{
    routeFor(method, path).handler = std::move(handler);
}

void ResponseScript::enqueue(const QByteArray& method, const QString& path, ScriptedResponse response)
{
    routeFor(method, path).queue.enqueue(std::move(response));
}

void ResponseScript::enqueue(ScriptedResponse response)
{
    m_queue.enqueue(std::move(response));
}

void ResponseScript::setFallback(ScriptedResponse response)
{
    m_fallback = std::move(response);
}

ScriptedResponse ResponseScript::responseFor(const RecordedRequest& request)
{
    for (auto& route : m_routes) {
        if (!route.queue.isEmpty() && route.matches(request)) {
            return route.queue.dequeue();
        }
    }
    if (!m_queue.isEmpty()) {
        return m_queue.dequeue();
    }
    for (const auto& route : m_routes) {
        if (route.handler && route.matches(request)) {
            return route.handler(request);
        }
    }
    return m_fallback;
}

} // namespace vesk::test
