#pragma once

#include "core/media/playback/feed_warmup_group.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQuickItem;

namespace vesk {

// "FeedWarmupGroup.home", "FeedWarmupGroup.catalog".
[[nodiscard]] QString feedWarmupGroupText(FeedWarmupGroup group);

// The warm-up group of a subtree: an item declares
// FeedWarmupScope.group: "home" (or "catalog"), and every preview below it
// belongs to the nearest declared group. Other texts declare nothing.
class FeedWarmupScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FeedWarmupScope is attached to an item")
    QML_ATTACHED(FeedWarmupScope)
    Q_PROPERTY(QString group READ groupName WRITE setGroupName NOTIFY groupChanged)

public:
    explicit FeedWarmupScope(QObject* parent = nullptr) : QObject(parent) {}

    static FeedWarmupScope* qmlAttachedProperties(QObject* object) { return new FeedWarmupScope(object); }

    // The group of the nearest visual ancestor (or the item itself) that
    // declares one.
    [[nodiscard]] static std::optional<FeedWarmupGroup> groupOf(const QQuickItem* item);

    [[nodiscard]] QString groupName() const;
    void setGroupName(const QString& name);
    [[nodiscard]] std::optional<FeedWarmupGroup> group() const noexcept { return m_group; }

Q_SIGNALS:
    void groupChanged();

private:
    std::optional<FeedWarmupGroup> m_group;
};

} // namespace vesk
