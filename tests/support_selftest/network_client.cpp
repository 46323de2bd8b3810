#include "tests/support_selftest/network_client.h"

#include "tests/support/wait_until.h"

#include <QNetworkRequest>

namespace vesk::test {

QNetworkRequest clientRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

ClientResult fetch(QNetworkAccessManager& manager, const QNetworkRequest& request, const QByteArray& method,
                   const QByteArray& body)
{
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, method, body));
    ClientResult result;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, [&] { result.body += reply->readAll(); });
    result.finished = waitUntil([&] { return reply->isFinished(); });
    result.body += reply->readAll();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.location = reply->rawHeader("Location");
    return result;
}

} // namespace vesk::test
