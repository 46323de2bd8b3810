#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The base item of the kit's tappable views, with an accessibility
// interface of its own: a button (or check box, or radio button) with its
// name and description that reports itself disabled while the item is, and
// selected, checked, expandable and expanded as told. QML's Accessible of
// this Qt release has none of the disabled and expanded states. An
// assistive technology's press asks for the item's action (pressRequested).
class TolvaneAccessibleButton : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString accessibleName READ accessibleName WRITE setAccessibleName NOTIFY accessibilityChanged)
    Q_PROPERTY(QString accessibleDescription READ accessibleDescription WRITE setAccessibleDescription
                   NOTIFY accessibilityChanged)
    Q_PROPERTY(Kind accessibleKind READ accessibleKind WRITE setAccessibleKind NOTIFY accessibilityChanged)
    Q_PROPERTY(bool accessibleSelected READ accessibleSelected WRITE setAccessibleSelected NOTIFY accessibilityChanged)
    Q_PROPERTY(bool accessibleChecked READ accessibleChecked WRITE setAccessibleChecked NOTIFY accessibilityChanged)
    Q_PROPERTY(bool accessibleExpandable READ accessibleExpandable WRITE setAccessibleExpandable
                   NOTIFY accessibilityChanged)
    Q_PROPERTY(bool accessibleExpanded READ accessibleExpanded WRITE setAccessibleExpanded NOTIFY accessibilityChanged)

public:
    enum class Kind { Button, CheckBox, RadioButton };
    Q_ENUM(Kind)

    explicit TolvaneAccessibleButton(QQuickItem* parent = nullptr);
    ~TolvaneAccessibleButton() override;

    [[nodiscard]] QString accessibleName() const { return m_name; }
    void setAccessibleName(const QString& name);
    [[nodiscard]] QString accessibleDescription() const { return m_description; }
    void setAccessibleDescription(const QString& description);
    [[nodiscard]] Kind accessibleKind() const { return m_kind; }
    void setAccessibleKind(Kind kind);
    [[nodiscard]] bool accessibleSelected() const { return m_selected; }
    void setAccessibleSelected(bool selected);
    [[nodiscard]] bool accessibleChecked() const { return m_checked; }
    void setAccessibleChecked(bool checked);
    [[nodiscard]] bool accessibleExpandable() const { return m_expandable; }
    void setAccessibleExpandable(bool expandable);
    [[nodiscard]] bool accessibleExpanded() const { return m_expanded; }
    void setAccessibleExpanded(bool expanded);

Q_SIGNALS:
    void accessibilityChanged();
    void pressRequested();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void changeState(bool& field, bool value, bool announceExpanded);

    QString m_name;
    QString m_description;
    Kind m_kind = Kind::Button;
    bool m_selected = false;
    bool m_checked = false;
    bool m_expandable = false;
    bool m_expanded = false;
};

} // namespace vesk
