#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace vesk {

// Marks a part of the tree whose focused text field keeps its focus when
// the user taps elsewhere (the chat composer while a message is edited).
class AppKeyboardDismissScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool keepFocus READ keepFocus WRITE setKeepFocus NOTIFY keepFocusChanged)

public:
    explicit AppKeyboardDismissScope(QQuickItem* parent = nullptr);

    [[nodiscard]] bool keepFocus() const { return m_keepFocus; }
    void setKeepFocus(bool keep);

Q_SIGNALS:
    void keepFocusChanged();

private:
    bool m_keepFocus = false;
};

// Takes the keyboard focus away from the focused item unless a scope
// around it keeps it. Whether focus was removed.
bool dismissKeyboardFocus(QQuickWindow* window);

// The app-wide region: a press anywhere in its window outside the focused
// item (the press still reaches what lies below) removes that focus.
class AppKeyboardDismissRegion : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AppKeyboardDismissRegion(QQuickItem* parent = nullptr);
    ~AppKeyboardDismissRegion() override;

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QQuickWindow* window);

    QPointer<QQuickWindow> m_window;
};

} // namespace vesk
