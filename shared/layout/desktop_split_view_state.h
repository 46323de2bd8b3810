#pragma once

#include "shared/layout/desktop_split_view_layout.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

class AsyncRuntime;
class PreferenceValues;

// The state of a split view's divider: the width the user asked for, the
// drag, hover and focus, and the width stored under the storage key (one
// device-wide preference). QML-made states restore it from their engine's
// preferences when complete; C++-made ones are handed their store.
class DesktopSplitViewState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_NAMED_ELEMENT(DesktopSplitViewState)
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString storageKey READ storageKey WRITE setStorageKey NOTIFY storageKeyChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY changed)
    Q_PROPERTY(double requestedWidth READ requestedWidth NOTIFY changed)
    Q_PROPERTY(double leadingWidth READ leadingWidth NOTIFY changed)
    Q_PROPERTY(double trailingWidth READ trailingWidth NOTIFY changed)
    Q_PROPERTY(double dividerWidth READ dividerWidth NOTIFY changed)
    Q_PROPERTY(bool resizable READ resizable NOTIFY changed)
    Q_PROPERTY(bool canShrink READ canShrink NOTIFY changed)
    Q_PROPERTY(bool canGrow READ canGrow NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY changed)
    Q_PROPERTY(bool userAdjusted READ userAdjusted NOTIFY changed)
    Q_PROPERTY(bool highlighted READ highlighted NOTIFY changed)
    Q_PROPERTY(double lineWidth READ lineWidth NOTIFY changed)
    Q_PROPERTY(double fillOpacity READ fillOpacity NOTIFY changed)
    Q_PROPERTY(QString accessibleValue READ accessibleValue NOTIFY changed)
    Q_PROPERTY(QString decreasedValue READ decreasedValue NOTIFY changed)
    Q_PROPERTY(QString increasedValue READ increasedValue NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip CONSTANT)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel CONSTANT)
    Q_PROPERTY(QString accessibleHint READ accessibleHint CONSTANT)

public:
    explicit DesktopSplitViewState(QObject* parent = nullptr);
    DesktopSplitViewState(QString storageKey, SplitViewBounds bounds, PreferenceValues* store,
                          const AsyncRuntime* runtime, QObject* parent = nullptr);
    ~DesktopSplitViewState() override;

    // Reads the stored width once; a drag, key or reset before it lands wins.
    [[nodiscard]] QCoro::Task<void> restore();

    // The divider, driven by its QML handlers.
    Q_INVOKABLE void beginDrag();
    Q_INVOKABLE void updateDrag(double deltaX);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void cancelDrag();
    // Left, Right, Home and End (Qt::Key) are handled, changed or not.
    Q_INVOKABLE bool handleKey(int key);
    Q_INVOKABLE void increase();
    Q_INVOKABLE void decrease();
    // Double click: the default width, stored.
    Q_INVOKABLE void reset();

    [[nodiscard]] QString storageKey() const { return m_storageKey; }
    void setStorageKey(const QString& key);
    [[nodiscard]] double availableWidth() const { return m_availableWidth; }
    void setAvailableWidth(double width);
    [[nodiscard]] const SplitViewBounds& bounds() const { return m_bounds; }
    [[nodiscard]] SplitViewLayout layout() const { return layoutSplitView(m_availableWidth, m_requested, m_bounds); }

    [[nodiscard]] double requestedWidth() const { return m_requested; }
    [[nodiscard]] double leadingWidth() const { return layout().leadingWidth; }
    [[nodiscard]] double trailingWidth() const { return layout().trailingWidth; }
    [[nodiscard]] double dividerWidth() const { return layout().dividerWidth; }
    [[nodiscard]] bool resizable() const { return layout().resizable; }
    [[nodiscard]] bool canShrink() const { return layout().canShrink; }
    [[nodiscard]] bool canGrow() const { return layout().canGrow; }
    [[nodiscard]] bool dragging() const { return m_dragging; }
    [[nodiscard]] bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    [[nodiscard]] bool focused() const { return m_focused; }
    void setFocused(bool focused);
    [[nodiscard]] bool userAdjusted() const { return m_userAdjusted; }
    [[nodiscard]] bool highlighted() const { return m_dragging || m_hovered || m_focused; }
    [[nodiscard]] double lineWidth() const { return highlighted() ? 2 : 1; }
    [[nodiscard]] double fillOpacity() const;
    [[nodiscard]] QString accessibleValue() const;
    [[nodiscard]] QString decreasedValue() const;
    [[nodiscard]] QString increasedValue() const;
    [[nodiscard]] QString tooltip() const;
    [[nodiscard]] QString accessibleLabel() const;
    [[nodiscard]] QString accessibleHint() const;

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void storageKeyChanged();

private:
    void setRequested(double width, bool store);
    void store();

    QString m_storageKey;
    SplitViewBounds m_bounds;
    PreferenceValues* m_store = nullptr;
    const AsyncRuntime* m_runtime = nullptr;
    double m_availableWidth = 0;
    double m_requested;
    bool m_dragging = false;
    bool m_hovered = false;
    bool m_focused = false;
    bool m_userAdjusted = false;
    quint64 m_restoreGeneration = 0;
};

} // namespace vesk
