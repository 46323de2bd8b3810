#pragma once

#include "shared/markup/markup_document.h"
#include "shared/markup/markup_taps.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <climits>
#include <memory>

class QQuickTextDocument;
Q_MOC_INCLUDE("QtQuick/qquicktextdocument.h")
class QTextDocument;

namespace vesk {

class FrameClock;

// A publication text that may be long, shown collapsed with a control that
// expands it, or whole. Every form is written into the item's document from
// C++: the cut text followed by the label, the measured block of one to
// three lines (laid out here at the item's width and font, and cut only at
// grapheme ends, so QML shows a candidate that already fits), or the whole
// text ending in "Свернуть". Each expansion and collapse is reported to the
// nearest ancestor that declares a PublicationDescriptionScope.
class ExpandableDescriptionState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* textDocument READ textDocument WRITE setTextDocument NOTIFY changed)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(int maxCharacters MEMBER m_maxCharacters WRITE setMaxCharacters NOTIFY changed)
    Q_PROPERTY(int maxWords MEMBER m_maxWords WRITE setMaxWords NOTIFY changed)
    Q_PROPERTY(QString moreLabel MEMBER m_moreLabel WRITE setMoreLabel NOTIFY changed)
    Q_PROPERTY(QString moreSemanticLabel MEMBER m_moreSemanticLabel WRITE setMoreSemanticLabel NOTIFY changed)
    Q_PROPERTY(bool moreTaps MEMBER m_moreTaps WRITE setMoreTaps NOTIFY changed)
    Q_PROPERTY(bool alwaysExpandable MEMBER m_alwaysExpandable WRITE setAlwaysExpandable NOTIFY changed)
    Q_PROPERTY(bool neverCollapse MEMBER m_neverCollapse WRITE setNeverCollapse NOTIFY changed)
    Q_PROPERTY(bool clampLines MEMBER m_clampLines WRITE setClampLines NOTIFY changed)
    Q_PROPERTY(int maxLines MEMBER m_maxLines WRITE setMaxLines NOTIFY changed)
    Q_PROPERTY(QString authorName READ authorName WRITE setAuthorName NOTIFY changed)
    Q_PROPERTY(bool authorWithAt MEMBER m_authorWithAt WRITE setAuthorWithAt NOTIFY changed)
    Q_PROPERTY(bool authorOnlyWhenCollapsed MEMBER m_authorOnlyWhenCollapsed WRITE setAuthorOnlyWhenCollapsed
                   NOTIFY changed)
    Q_PROPERTY(bool authorTaps MEMBER m_authorTaps WRITE setAuthorTaps NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(bool revealOnCollapse MEMBER m_revealOnCollapse NOTIFY changed)
    Q_PROPERTY(int textAlign MEMBER m_textAlign WRITE setTextAlign NOTIFY changed)
    Q_PROPERTY(bool formatted MEMBER m_formatted WRITE setFormatted NOTIFY changed)
    Q_PROPERTY(QVariant mentions MEMBER m_mentions WRITE setMentions NOTIFY changed)
    Q_PROPERTY(bool linkTaps MEMBER m_linkTaps WRITE setLinkTaps NOTIFY changed)
    Q_PROPERTY(bool mentionTaps MEMBER m_mentionTaps WRITE setMentionTaps NOTIFY changed)
    Q_PROPERTY(QColor color MEMBER m_color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor mutedColor MEMBER m_mutedColor WRITE setMutedColor NOTIFY changed)
    Q_PROPERTY(QColor accent MEMBER m_accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(QColor codeBackground MEMBER m_codeBackground WRITE setCodeBackground NOTIFY changed)
    Q_PROPERTY(QString fontFamily MEMBER m_fontFamily WRITE setFontFamily NOTIFY changed)
    Q_PROPERTY(int pixelSize MEMBER m_pixelSize WRITE setPixelSize NOTIFY changed)
    Q_PROPERTY(double availableWidth MEMBER m_availableWidth WRITE setAvailableWidth NOTIFY changed)

    Q_PROPERTY(bool expanded READ expanded NOTIFY changed)
    Q_PROPERTY(bool needsControl READ needsControl NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(QString shownText READ shownText NOTIFY changed)
    Q_PROPERTY(double textWidth READ textWidth NOTIFY changed)
    Q_PROPERTY(bool sideLabelVisible READ sideLabelVisible NOTIFY changed)
    Q_PROPERTY(double sideLabelScale READ sideLabelScale NOTIFY changed)
    Q_PROPERTY(int sideLabelWeight READ sideLabelWeight NOTIFY changed)
    Q_PROPERTY(int controlStart READ controlStart NOTIFY changed)
    Q_PROPERTY(int controlEnd READ controlEnd NOTIFY changed)
    Q_PROPERTY(QString controlName READ controlName NOTIFY changed)

public:
    explicit ExpandableDescriptionState(QObject* parent = nullptr);
    ~ExpandableDescriptionState() override;

    [[nodiscard]] QQuickTextDocument* textDocument() const;
    void setTextDocument(QQuickTextDocument* document);
    // Without a QML item: the document the forms are written to.
    void setDocument(QTextDocument* document);
    // "After the next frame"; UiServices' by default.
    void setFrameClock(FrameClock* clock) { m_frameClock = clock; }

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString& text);
    [[nodiscard]] QString authorName() const { return m_authorName; }
    void setAuthorName(const QString& name);
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString& title);
    void setMaxCharacters(int value);
    void setMaxWords(int value);
    void setMoreLabel(const QString& label);
    void setMoreSemanticLabel(const QString& label);
    void setMoreTaps(bool on);
    void setAlwaysExpandable(bool on);
    void setNeverCollapse(bool on);
    void setClampLines(bool on);
    void setMaxLines(int lines);
    void setAuthorWithAt(bool on);
    void setAuthorOnlyWhenCollapsed(bool on);
    void setAuthorTaps(bool on);
    void setTextAlign(int align);
    void setFormatted(bool on);
    void setMentions(const QVariant& mentions);
    void setLinkTaps(bool on);
    void setMentionTaps(bool on);
    void setColor(const QColor& color);
    void setMutedColor(const QColor& color);
    void setAccent(const QColor& color);
    void setCodeBackground(const QColor& color);
    void setFontFamily(const QString& family);
    void setPixelSize(int pixels);
    void setAvailableWidth(double width);

    [[nodiscard]] bool expanded() const { return m_expanded; }
    [[nodiscard]] bool needsControl() const { return m_needsControl; }
    [[nodiscard]] bool empty() const { return m_empty; }
    // The plain text of what is shown, controls included.
    [[nodiscard]] QString shownText() const { return m_shownText; }
    [[nodiscard]] double textWidth() const { return m_textWidth; }
    [[nodiscard]] bool sideLabelVisible() const { return m_sideLabel; }
    [[nodiscard]] double sideLabelScale() const { return m_sideLabelScale; }
    [[nodiscard]] int sideLabelWeight() const;
    [[nodiscard]] int controlStart() const { return m_controlStart; }
    [[nodiscard]] int controlEnd() const { return m_controlEnd; }
    [[nodiscard]] QString controlName() const { return m_controlName; }
    [[nodiscard]] int shownLineCount() const;

    // A tap on an anchor of the document: a link, a mention, the name, the
    // expand or the collapse control.
    Q_INVOKABLE bool activate(const QString& anchor);
    Q_INVOKABLE [[nodiscard]] QString hoverText(const QString& anchor) const;
    // The expand control's action: onMoreTap when given, else expanding.
    Q_INVOKABLE void tapMore();
    Q_INVOKABLE void collapse();
    Q_INVOKABLE void setExpanded(bool expanded);

    void classBegin() override {}
    void componentComplete() override;

    static inline const QString kMoreAnchor = QStringLiteral("vesk-more");
    static inline const QString kCollapseAnchor = QStringLiteral("vesk-collapse");
    static inline const QString kAuthorAnchor = QStringLiteral("vesk-author");

Q_SIGNALS:
    void changed();
    void moreTap();
    void authorTap();
    void linkTap(const QString& target);
    void mentionTap(const QVariantMap& target);

private:
    template <typename T>
    void update(T& field, const T& value);
    void setContent(QString& field, const QString& value);
    void rebuild();
    [[nodiscard]] MarkupLook look() const;
    [[nodiscard]] std::vector<StyledRun> captionRuns(const QString& s, const MarkupLook& base);
    [[nodiscard]] QString trimToBoundary(const QString& t) const;
    // The shortest opening of full that overflows lines at width, or all of
    // it; overflows tells which.
    [[nodiscard]] std::vector<StyledRun> opening(const std::vector<StyledRun>& full, double width, int lines,
                                                 const MarkupLook& base, bool& overflows);
    [[nodiscard]] std::vector<StyledRun> measuredRuns(const QString& t, const MarkupLook& base);
    [[nodiscard]] std::vector<StyledRun> fitWithSuffix(const std::vector<StyledRun>& full, const StyledRun& suffix,
                                                       double width, int lines, const MarkupLook& base);
    [[nodiscard]] int linesAt(const std::vector<StyledRun>& runs, double width, const MarkupLook& base);
    [[nodiscard]] QTextCharFormat toggleFormat(const MarkupLook& base) const;
    [[nodiscard]] QTextCharFormat moreFormat(const MarkupLook& base) const;
    void report(bool expanded);
    void afterNextFrame(std::function<void()> callback);
    void reveal();
    [[nodiscard]] QTextDocument* target() const;

    QPointer<QQuickTextDocument> m_document;
    QPointer<QTextDocument> m_plainDocument;
    FrameClock* m_frameClock = nullptr;
    std::unique_ptr<QTextDocument> m_scratch;

    QString m_text;
    int m_maxCharacters = INT_MAX;
    int m_maxWords = INT_MAX;
    QString m_moreLabel = QStringLiteral("Показать ещё");
    QString m_moreSemanticLabel;
    bool m_moreTaps = false;
    bool m_alwaysExpandable = false;
    bool m_neverCollapse = false;
    bool m_clampLines = false;
    int m_maxLines = 1;
    QString m_authorName;
    bool m_authorWithAt = false;
    bool m_authorOnlyWhenCollapsed = false;
    bool m_authorTaps = false;
    QString m_title;
    bool m_revealOnCollapse = true;
    int m_textAlign = Qt::AlignLeft;
    bool m_formatted = false;
    QVariant m_mentions;
    bool m_linkTaps = false;
    bool m_mentionTaps = false;
    QColor m_color = Qt::black;
    QColor m_mutedColor = Qt::gray;
    QColor m_accent = QColor(0x52, 0x62, 0xF5);
    QColor m_codeBackground = Qt::lightGray;
    QString m_fontFamily;
    int m_pixelSize = 14;
    double m_availableWidth = 0;

    bool m_complete = false;
    bool m_expanded = false;
    bool m_needsControl = false;
    bool m_empty = true;
    QString m_shownText;
    double m_textWidth = 0;
    bool m_sideLabel = false;
    double m_sideLabelScale = 1;
    int m_controlStart = -1;
    int m_controlEnd = -1;
    QString m_controlName;
    MarkupTaps m_taps;
};

} // namespace vesk
