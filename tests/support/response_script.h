#pragma once

#include "tests/support/recorded_request.h"
#include "tests/support/scripted_response.h"

#include <QList>
#include <QQueue>

#include <functional>

namespace vesk::test {

// Chooses the fake service's answer to a request. Order: a queued answer of
// the first matching route that has one, the service-wide queue, the first
// matching route's handler, the fallback (404).
class ResponseScript {
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    ResponseScript();

    // Method "*" matches any; a path ending in "*" matches by prefix.
    void on(const QByteArray& method, const QString& path, Handler handler);
    void enqueue(const QByteArray& method, const QString& path, ScriptedResponse response);
    void enqueue(ScriptedResponse response);
    void setFallback(ScriptedResponse response);

    [[nodiscard]] ScriptedResponse responseFor(const RecordedRequest& request);

private:
    struct Route {
        QByteArray method;
        QString path;
        Handler handler;
        QQueue<ScriptedResponse> queue;
        [[nodiscard]] bool matches(const RecordedRequest& request) const;
    };
    Route& routeFor(const QByteArray& method, const QString& path);

    QList<Route> m_routes;
    QQueue<ScriptedResponse> m_queue;
    ScriptedResponse m_fallback;
};

} // namespace vesk::test
