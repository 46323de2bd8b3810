#pragma once

#include "shared/navigation/screen_navigator.h"

#include "core/json/json_value.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

namespace vesk {

class AsyncRuntime;
class PostPollHost;
class UiHost;

// The state of a post's poll card: the snapshot shown (read tolerantly,
// any member of any type), the viewer's choice (local until sent in a
// multiple-choice poll), one operation at a time (busy) and a generation
// that grows with every changed snapshot from the host. An operation's
// answer is applied only when the card is still alive, the generation is
// the one it started under and the answer is for the same poll; a failure
// only ends the busy state. Every text the card shows by a rule comes from here.
class PostPollCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The host's snapshot: a QVariant holding a JsonObject.
    Q_PROPERTY(QVariant poll READ pollValue WRITE setPollValue NOTIFY changed)
    // A QObject implementing PostPollHost.
    Q_PROPERTY(QObject* host READ hostObject WRITE setHostObject NOTIFY hostChanged)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString modeText READ modeText NOTIFY changed)
    Q_PROPERTY(bool multiple READ multiple NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(int optionCount READ optionCount NOTIFY changed)
    Q_PROPERTY(bool voteShown READ voteShown NOTIFY changed)
    Q_PROPERTY(bool voteEnabled READ voteEnabled NOTIFY changed)
    Q_PROPERTY(bool suggestShown READ suggestShown NOTIFY changed)
    Q_PROPERTY(bool revokeShown READ revokeShown NOTIFY changed)
    Q_PROPERTY(bool closeShown READ closeShown NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString visibilityText READ visibilityText NOTIFY changed)
    Q_PROPERTY(int suggestionMaxLength READ suggestionMaxLength CONSTANT)

public:
    static constexpr int kSuggestionMaxLength = 180;

    explicit PostPollCardState(QObject* parent = nullptr);
    ~PostPollCardState() override;

    [[nodiscard]] static QUrl suggestionDialogUrl();
    [[nodiscard]] static QString suggestionRouteName();

    // The host passes a snapshot: the first is applied; a later one that
    // differs in content starts a new generation (ending a running
    // operation's busy state and dropping its answer); an equal one changes nothing.
    void setPoll(const JsonObject& snapshot);
    [[nodiscard]] QVariant pollValue() const;
    void setPollValue(const QVariant& value);
    // The snapshot shown: the host's, or the answer of the last operation.
    [[nodiscard]] const JsonObject& shown() const { return m_poll; }
    [[nodiscard]] const QList<qint64>& selected() const { return m_selected; }
    [[nodiscard]] int generation() const { return m_generation; }

    [[nodiscard]] QObject* hostObject() const { return m_host; }
    void setHostObject(QObject* host);
    [[nodiscard]] QObject* navigator() const { return m_navigator.object(); }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_navigator.setHost(host); }
    void setAsyncRuntime(const AsyncRuntime* runtime) { m_runtime = runtime; }

    [[nodiscard]] QString question() const;
    // Trimmed; empty when blank.
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString modeText() const;
    [[nodiscard]] bool multiple() const;
    [[nodiscard]] bool closed() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    // One map per option: "text", "share" (0–1), "percentText", "selected",
    // "disabled", "icon", "objectName".
    [[nodiscard]] QVariantList options() const;
    // Rows stay while only their values change: the view repeats this many.
    [[nodiscard]] int optionCount() const { return static_cast<int>(m_options.size()); }
    [[nodiscard]] bool voteShown() const;
    [[nodiscard]] bool voteEnabled() const;
    [[nodiscard]] bool suggestShown() const;
    [[nodiscard]] bool revokeShown() const;
    [[nodiscard]] bool closeShown() const;
    [[nodiscard]] QString totalText() const;
    [[nodiscard]] QString visibilityText() const;
    [[nodiscard]] int suggestionMaxLength() const { return kSuggestionMaxLength; }

    // A tap on the option at this index of the options list.
    Q_INVOKABLE void tapOption(int index);
    // "Голосовать": the local choice of a multiple-choice poll.
    Q_INVOKABLE void voteSelected();
    Q_INVOKABLE void suggestOption();
    Q_INVOKABLE void revokeVote();
    Q_INVOKABLE void closePoll();

Q_SIGNALS:
    void changed();
    void hostChanged();
    void navigatorChanged();

private:
    struct Operation;

    void apply(const JsonObject& snapshot);
    void submit(QList<qint64> optionIds);
    void start(Operation operation);
    [[nodiscard]] QCoro::Task<void> run(Operation operation);
    [[nodiscard]] QCoro::Task<void> askForSuggestion();
    [[nodiscard]] PostPollHost* host() const;

    JsonObject m_hostSnapshot;
    JsonObject m_poll;
    QList<JsonObject> m_options;
    QList<qint64> m_selected;
    bool m_hasSnapshot = false;
    bool m_busy = false;
    int m_generation = 0;
    QPointer<QObject> m_host;
    ScreenNavigator m_navigator;
    const AsyncRuntime* m_runtime = nullptr;
};

} // namespace vesk
