#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQuickTextDocument;
Q_MOC_INCLUDE("QtQuick/qquicktextdocument.h")

namespace vesk {

// Inline legal markup written into a read-only TextEdit's document as
// characters with formats: no document text is ever read as HTML. Only a
// link that may be opened carries an anchor, so a muted link cannot be
// activated at all.
class LegalInlineTextState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY changed)
    Q_PROPERTY(QString text MEMBER m_text WRITE setText NOTIFY changed)
    Q_PROPERTY(int pixelSize MEMBER m_pixelSize WRITE setPixelSize NOTIFY changed)
    Q_PROPERTY(int weight MEMBER m_weight WRITE setWeight NOTIFY changed)
    Q_PROPERTY(double lineHeight MEMBER m_lineHeight WRITE setLineHeight NOTIFY changed)
    Q_PROPERTY(bool italic MEMBER m_italic WRITE setItalic NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor accent MEMBER m_accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(QColor muted MEMBER m_muted WRITE setMuted NOTIFY changed)
    Q_PROPERTY(QColor codeBackground MEMBER m_codeBackground WRITE setCodeBackground NOTIFY changed)
    Q_PROPERTY(QString fontFamily MEMBER m_fontFamily WRITE setFontFamily NOTIFY changed)
    // Targets of the links that may be opened, in order.
    Q_PROPERTY(QStringList linkTargets READ linkTargets NOTIFY changed)

public:
    explicit LegalInlineTextState(QObject* parent = nullptr);
    ~LegalInlineTextState() override;

    [[nodiscard]] QQuickTextDocument* textDocument() const;
    void setTextDocument(QQuickTextDocument* document);
    void setText(const QString& text);
    void setPixelSize(int pixels);
    void setWeight(int weight);
    void setLineHeight(double lineHeight);
    void setItalic(bool italic);
    void setColor(const QColor& color);
    void setAccent(const QColor& color);
    void setMuted(const QColor& color);
    void setCodeBackground(const QColor& color);
    void setFontFamily(const QString& family);
    [[nodiscard]] QStringList linkTargets() const { return m_targets; }

    // Reports linkTap with the target of one of our anchors; false otherwise.
    Q_INVOKABLE bool activate(const QString& anchor);
    // The target an anchor opens ("" for none), for the hover tooltip.
    Q_INVOKABLE [[nodiscard]] QString hoverText(const QString& anchor) const;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void linkTap(const QString& target);

private:
    template <typename T>
    void update(T& field, const T& value);
    void rebuild();
    [[nodiscard]] qsizetype anchorIndex(const QString& anchor) const;

    QPointer<QQuickTextDocument> m_document;
    QString m_text;
    int m_pixelSize = 16;
    int m_weight = 400;
    double m_lineHeight = 1.55;
    bool m_italic = false;
    QColor m_color;
    QColor m_accent;
    QColor m_muted;
    QColor m_codeBackground;
    QString m_fontFamily;
    QStringList m_targets;
    bool m_complete = false;
};

} // namespace vesk
