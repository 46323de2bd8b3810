#pragma once

#include "core/state/app_account_boundary.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace vesk {

class AppState;
class TolvaneUser;

// Where person suggestions come from: the account boundary, the people the
// state knows, the service's user search and the chat partners. changed()
// follows the state's one notification.
class PeopleSuggestionSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    [[nodiscard]] virtual AppAccountBoundary captureAccountBoundary() const = 0;
    [[nodiscard]] virtual bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const = 0;
    // Never fails: what was found (local people when the service fails).
    [[nodiscard]] virtual QCoro::Task<QList<TolvaneUser>> searchUsers(QString query, int limit) = 0;
    // A normalised key: lower case, without leading "@".
    [[nodiscard]] virtual QList<TolvaneUser> searchKnownUsers(const QString& key) const = 0;
    [[nodiscard]] virtual QList<TolvaneUser> chatInterlocutors() const = 0;

Q_SIGNALS:
    void changed();
};

// The suggestions of one AppState; a state that goes away answers nothing.
class AppStatePeopleSuggestions final : public PeopleSuggestionSource {
    Q_OBJECT

public:
    explicit AppStatePeopleSuggestions(AppState& state, QObject* parent = nullptr);

    [[nodiscard]] AppAccountBoundary captureAccountBoundary() const override;
    [[nodiscard]] bool isCurrentAccountBoundary(const AppAccountBoundary& boundary) const override;
    [[nodiscard]] QCoro::Task<QList<TolvaneUser>> searchUsers(QString query, int limit) override;
    [[nodiscard]] QList<TolvaneUser> searchKnownUsers(const QString& key) const override;
    [[nodiscard]] QList<TolvaneUser> chatInterlocutors() const override;

private:
    [[nodiscard]] AppState* state() const { return m_guard ? m_state : nullptr; }

    AppState* m_state;
    QPointer<QObject> m_guard;
};

} // namespace vesk
