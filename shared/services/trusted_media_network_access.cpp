#include "shared/services/trusted_media_network_access.h"

#include "core/media/media_url_trust.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

namespace vesk {
namespace {

// A reply that fails without touching the network.
class RefusedReply final : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setError(ContentAccessDenied, QStringLiteral("Недоверенный адрес медиа"));
        setFinished(true);
        // Signals on the next turn, once the caller has connected to them.
        QMetaObject::invokeMethod(
            this,
            [this] {
                Q_EMIT errorOccurred(ContentAccessDenied);
                Q_EMIT finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override {}
    [[nodiscard]] qint64 bytesAvailable() const override { return 0; }
    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class TrustedMediaNetworkAccessManager final : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override
    {
        if ((operation != GetOperation && operation != HeadOperation) || !isTrustedRemoteMediaUri(request.url())) {
            return new RefusedReply(operation, request, this);
        }
        QNetworkRequest gated(request);
        gated.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        gated.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        gated.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        gated.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        gated.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
        return QNetworkAccessManager::createRequest(operation, gated, outgoingData);
    }
};

// Stateless: the engine asks it from its loader threads too.
class TrustedMediaNetworkAccessFactory final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override { return createTrustedMediaNetworkAccess(parent); }
};

} // namespace

QNetworkAccessManager* createTrustedMediaNetworkAccess(QObject* parent)
{
    auto* manager = new TrustedMediaNetworkAccessManager(parent);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

void installTrustedMediaNetworkAccess(QQmlEngine& engine)
{
    static TrustedMediaNetworkAccessFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
}

QString trustedRemoteImageSource(const QString& url)
{
    const QString trimmed = url.trimmed();
    return isTrustedRemoteMediaUrl(trimmed) ? trimmed : QString();
}

} // namespace vesk
