#pragma once

#include "core/api/binding/in_flight_request_counter.h"

#include <QString>

#include <memory>

namespace vesk {

class ChatResumableUploadFactory;
class Clock;
class HttpClient;
class MediaPlaybackPriority;
class TimerSource;
class VeskRouteBootstrap;
class VeskRouteController;
struct BackendRouteState;

// What a client and every view made from it share.
struct TolvaneApiTransport {
    QString baseUrl;
    std::shared_ptr<HttpClient> httpClient;
    std::shared_ptr<HttpClient> callControlHttpClient;
    std::shared_ptr<HttpClient> mediaHttpClient;
    qint64 requestTimeoutMicros = 0;
    int maxGetAttempts = 2;
    qint64 maxJsonBytes = 0;
    std::shared_ptr<VeskRouteController> routeController;
    std::shared_ptr<VeskRouteBootstrap> routeBootstrap;
    std::shared_ptr<BackendRouteState> backendRouteState;
    const Clock* clock = nullptr;
    std::shared_ptr<TimerSource> timers;
    std::shared_ptr<MediaPlaybackPriority> mediaPlaybackPriority;
    std::shared_ptr<ChatResumableUploadFactory> chatResumableUploads;
    // Every request of the family, so a binding change never lands mid-request.
    std::shared_ptr<InFlightRequestCounter> inFlightRequests = std::make_shared<InFlightRequestCounter>();
};

} // namespace vesk
