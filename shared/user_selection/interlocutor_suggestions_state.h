#pragma once

#include "core/models/tolvane_user.h"
#include "core/state/app_account_boundary.h"
#include "core/util/async/timer_source.h"
#include "shared/user_selection/user_selection_rows.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class AsyncRuntime;
class PeopleSuggestionSource;

// People to offer for what is typed: the chat partners for an empty field
// (or one of only "@"), else local matches at once and the service's search
// 320 ms after the last change once two characters are typed. Each person
// once, at its first place; excluded people never. A late answer (another
// query, another account, the view gone) is dropped by the generation and
// the account boundary.
class InterlocutorSuggestionsState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool selectable READ selectable WRITE setSelectable NOTIFY selectableChanged)
    Q_PROPERTY(QVariantList excluded READ excludedRows WRITE setExcludedRows NOTIFY excludedChanged)
    Q_PROPERTY(vesk::UserSelectionModel* people READ people CONSTANT)
    Q_PROPERTY(bool hasPeople READ hasPeople NOTIFY peopleChanged)
    Q_PROPERTY(double listHeight READ listHeight NOTIFY peopleChanged)

public:
    static constexpr qint64 kDebounceMicros = 320'000;
    static constexpr int kRemoteLimit = 40;

    // Made by QML: the engine's state and services, found when the element completes.
    explicit InterlocutorSuggestionsState(QObject* parent = nullptr);
    // Made in C++: started at once over these (they must outlive it).
    InterlocutorSuggestionsState(PeopleSuggestionSource& source, TimerSource& timers, AsyncRuntime& runtime,
                                 QObject* parent = nullptr);
    ~InterlocutorSuggestionsState() override;

    void classBegin() override {}
    void componentComplete() override;

    [[nodiscard]] const QString& query() const { return m_query; }
    void setQuery(const QString& query);
    [[nodiscard]] bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable);
    [[nodiscard]] QVariantList excludedRows() const;
    void setExcludedRows(const QVariantList& rows);
    void setExcluded(QList<TolvaneUser> excluded);

    [[nodiscard]] UserSelectionModel* people() const { return m_people; }
    [[nodiscard]] const QList<TolvaneUser>& shownPeople() const;
    [[nodiscard]] bool hasPeople() const;
    [[nodiscard]] double listHeight() const;
    [[nodiscard]] qint64 generation() const { return m_generation; }
    [[nodiscard]] const QList<TolvaneUser>& remoteResults() const { return m_remote; }

    // A tap on row `index`: counts only while the rows are selectable.
    Q_INVOKABLE void choose(int index);

Q_SIGNALS:
    void queryChanged();
    void selectableChanged();
    void excludedChanged();
    void peopleChanged();
    // The person whose row was tapped, as a selection row and as a record.
    void selected(const QVariantMap& person);
    void userSelected(const vesk::TolvaneUser& user);

private:
    void start(PeopleSuggestionSource& source, TimerSource& timers, AsyncRuntime& runtime);
    void queryChangedNow();
    void stateChanged();
    void searchLater(QString query, qint64 generation, AppAccountBoundary boundary);
    void rebuild();
    [[nodiscard]] bool isExcluded(const TolvaneUser& user) const;

    QPointer<PeopleSuggestionSource> m_source;
    PeopleSuggestionSource* m_ownSource = nullptr;
    TimerSource* m_timers = nullptr;
    AsyncRuntime* m_runtime = nullptr;
    TimerHandle m_debounce;
    QString m_query;
    bool m_selectable = true;
    QList<TolvaneUser> m_excluded;
    QList<TolvaneUser> m_remote;
    qint64 m_generation = 0;
    AppAccountBoundary m_boundary;
    UserSelectionModel* m_people;
};

} // namespace vesk
