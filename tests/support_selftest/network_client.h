#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

#include <memory>

namespace vesk::test {

// What a Qt client got for one request.
struct ClientResult {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray location;
    bool finished = false;
};

// A request the way the client makes them: HTTP/1.1, manual redirects, no
// compression, certificate checks on.
QNetworkRequest clientRequest(const QUrl& url);

// Sends and waits for the reply with the event loop running.
ClientResult fetch(QNetworkAccessManager& manager, const QNetworkRequest& request,
                   const QByteArray& method = "GET", const QByteArray& body = {});

} // namespace vesk::test
