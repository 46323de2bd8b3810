#pragma once

#include <QList>
#include <QRect>
#include <QString>

namespace vesk::test {

// One shown node of a program's accessibility tree, as a screen reader
// reads it over AT-SPI.
struct AccessibleNode {
    QString name;
    QString role;        // AT-SPI's role name: "push button", "page tab", "text", …
    QString description; // a field's error text, for instance
    QRect extents;       // on the screen
    bool checked = false;
    bool focused = false;
};

// Reads the accessibility tree of the programs on a session bus (the one
// the program was started on), over the accessibility bus that bus names.
class AccessibilityTree {
public:
    explicit AccessibilityTree(QString sessionBusAddress);
    ~AccessibilityTree();
    AccessibilityTree(const AccessibilityTree&) = delete;
    AccessibilityTree& operator=(const AccessibilityTree&) = delete;

    // Every shown node of every program on the bus; empty until a program
    // has registered. Why it is empty is in error().
    [[nodiscard]] QList<AccessibleNode> shownNodes();
    [[nodiscard]] const QString& error() const { return m_error; }

private:
    bool connect();

    QString m_sessionAddress;
    QString m_sessionName;
    QString m_busName;
    QString m_error;
    bool m_connected = false;
};

// The first node with this name (and role, when given), or nullptr.
[[nodiscard]] const AccessibleNode* findNode(const QList<AccessibleNode>& nodes, const QString& name,
                                             const QString& role = {});
// The node names, one a line, for failure messages.
[[nodiscard]] std::string describe(const QList<AccessibleNode>& nodes);

} // namespace vesk::test
