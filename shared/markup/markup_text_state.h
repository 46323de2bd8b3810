#pragma once

#include "shared/markup/markup_taps.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QQuickTextDocument;
Q_MOC_INCLUDE("QtQuick/qquicktextdocument.h")

namespace vesk {

// Formatted text for a read-only TextEdit: the markup runs of text written
// into the item's document as characters with formats, so nothing the
// service sends is ever read as HTML. A tappable run's anchor is an index
// that activate() turns into linkTap (the target, never a label) or
// mentionTap; runs are tappable only towards the taps switched on.
class MarkupTextState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(bool formatted READ formatted WRITE setFormatted NOTIFY changed)
    Q_PROPERTY(QVariant mentions READ mentions WRITE setMentions NOTIFY changed)
    Q_PROPERTY(bool linkTaps MEMBER m_linkTaps WRITE setLinkTaps NOTIFY changed)
    Q_PROPERTY(bool mentionTaps MEMBER m_mentionTaps WRITE setMentionTaps NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor accent MEMBER m_accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(QColor codeBackground MEMBER m_codeBackground WRITE setCodeBackground NOTIFY changed)
    Q_PROPERTY(QString fontFamily MEMBER m_fontFamily WRITE setFontFamily NOTIFY changed)
    Q_PROPERTY(int pixelSize MEMBER m_pixelSize WRITE setPixelSize NOTIFY changed)
    Q_PROPERTY(int weight MEMBER m_weight WRITE setWeight NOTIFY changed)
    Q_PROPERTY(double lineHeight MEMBER m_lineHeight WRITE setLineHeight NOTIFY changed)
    Q_PROPERTY(int horizontalAlignment MEMBER m_alignment WRITE setHorizontalAlignment NOTIFY changed)

public:
    explicit MarkupTextState(QObject* parent = nullptr);
    ~MarkupTextState() override;

    [[nodiscard]] QQuickTextDocument* textDocument() const;
    void setTextDocument(QQuickTextDocument* document);
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);
    [[nodiscard]] bool formatted() const { return m_formatted; }
    void setFormatted(bool formatted);
    [[nodiscard]] QVariant mentions() const { return m_mentions; }
    void setMentions(const QVariant& mentions);
    void setLinkTaps(bool on);
    void setMentionTaps(bool on);
    void setColor(const QColor& color);
    void setAccent(const QColor& color);
    void setCodeBackground(const QColor& color);
    void setFontFamily(const QString& family);
    void setPixelSize(int pixels);
    void setWeight(int weight);
    void setLineHeight(double lineHeight);
    void setHorizontalAlignment(int alignment);

    // Reports the tap of an anchor; false for one that is not ours.
    Q_INVOKABLE bool activate(const QString& anchor);
    // What hovering an anchor shows: the link target or "@handle".
    Q_INVOKABLE [[nodiscard]] QString hoverText(const QString& anchor) const;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void linkTap(const QString& target);
    void mentionTap(const QVariantMap& target);

private:
    template <typename T>
    void update(T& field, const T& value);
    void rebuild();

    QPointer<QQuickTextDocument> m_document;
    QString m_text;
    bool m_formatted = false;
    QVariant m_mentions;
    bool m_linkTaps = false;
    bool m_mentionTaps = false;
    QColor m_color;
    QColor m_accent;
    QColor m_codeBackground;
    QString m_fontFamily;
    int m_pixelSize = 14;
    int m_weight = 400;
    double m_lineHeight = 1.32;
    int m_alignment = Qt::AlignLeft;
    bool m_complete = false;
    MarkupTaps m_taps;
};

} // namespace vesk
