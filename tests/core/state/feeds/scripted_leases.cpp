#include "tests/core/state/feeds/scripted_leases.h"

namespace vesk::test {

namespace {

class ScriptedLease final : public ContentMediaLease {
public:
    ScriptedLease(ScriptedLeases& owner, std::function<bool()> isCurrent)
        : ContentMediaLease(ContentMediaLeaseServices{}, Options{isCurrent}), m_owner(owner),
          m_isCurrent(std::move(isCurrent))
    {
    }

    QCoro::Task<ScopedImageRepresentation> imageRepresentation(QUrl uri, std::function<bool()> isForeground,
                                                               std::optional<QString> validator) override
    {
        if (m_closed || !m_isCurrent()) {
            throw StateError(QStringLiteral("media_account_changed"));
        }
        auto request = std::make_shared<ScriptedLeases::Request>();
        request->uri = uri;
        request->validator = validator.value_or(QString());
        request->foreground = std::move(isForeground);
        m_owner.requests.append(request);
        if (m_owner.answer) {
            co_return m_owner.answer(*request);
        }
        QCoro::Task<ScopedImageRepresentation> reply = request->reply.wait();
        co_return co_await std::move(reply);
    }

    void close() override
    {
        if (!m_closed) {
            m_closed = true;
            ++m_owner.closed;
        }
        ContentMediaLease::close();
    }

private:
    ScriptedLeases& m_owner;
    std::function<bool()> m_isCurrent;
    bool m_closed = false;
};

} // namespace

std::shared_ptr<ContentMediaLease> ScriptedLeases::openLease(std::function<bool()> isCurrent)
{
    ++opened;
    return std::make_shared<ScriptedLease>(*this, std::move(isCurrent));
}

QString MemoryPostImageDisk::keyOf(const QString& accountKey, const QUrl& uri)
{
    return accountKey + u'|' + uri.toString();
}

std::optional<QString> MemoryPostImageDisk::validator(const QString& accountKey, const QUrl& uri) const
{
    const auto it = sealed.constFind(keyOf(accountKey, uri));
    return it == sealed.cend() ? std::nullopt : std::optional<QString>(it->validator);
}

QCoro::Task<std::optional<QByteArray>> MemoryPostImageDisk::readValidated(QString accountKey, QUrl uri,
                                                                          QString validator,
                                                                          std::function<bool()> isCurrent)
{
    ++reads;
    const auto it = sealed.constFind(keyOf(accountKey, uri));
    if (readsFail || it == sealed.cend() || it->validator != validator || !isCurrent()) {
        co_return std::nullopt;
    }
    co_return QByteArray(it->bytes.constData(), it->bytes.size());
}

void MemoryPostImageDisk::write(const QString& accountKey, const QUrl& uri, const QString& validator,
                                QByteArray bytes, std::function<bool()> isCurrent)
{
    if (isCurrent()) {
        writes.append(keyOf(accountKey, uri) + u'|' + validator);
        sealed.insert(keyOf(accountKey, uri), {validator, bytes});
    }
}

QCoro::Task<void> MemoryPostImageDisk::remove(QString accountKey, QUrl uri)
{
    removals.append(keyOf(accountKey, uri));
    sealed.remove(keyOf(accountKey, uri));
    co_return;
}

QCoro::Task<void> MemoryPostImageDisk::clearAccount(QString accountKey)
{
    for (auto it = sealed.begin(); it != sealed.end();) {
        it = it.key().startsWith(accountKey + u'|') ? sealed.erase(it) : std::next(it);
    }
    co_return;
}

} // namespace vesk::test
