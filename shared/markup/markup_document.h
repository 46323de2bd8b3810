#pragma once

#include "core/text/markup_spans.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextCharFormat>

#include <vector>

class QTextDocument;
class QVariant;

namespace vesk {

class JsonValue;

// How markup runs look: the base style and the colours they take from the
// palette and the accent.
struct MarkupLook {
    QFont font;                 // family and pixel size of the base style
    int weight = 400;
    double letterSpacing = 0;
    double lineHeight = 1.32;   // a multiple of the pixel size; 0: the font's own
    QColor color;               // the base style's colour
    QColor accent;
    QColor codeBackground;      // the palette's surfaceSoft
    Qt::Alignment alignment = Qt::AlignLeft;

    [[nodiscard]] QTextCharFormat baseFormat() const;
};

// One run of a document: its text, its look and the anchor a tap or hover
// reports ("vesk-span:N" for a markup run, or a control's own name).
struct StyledRun {
    QString text;
    QTextCharFormat format;
};

// The anchor of the markup run with index n.
[[nodiscard]] QString markupAnchor(qsizetype n);
// The index of a markup anchor, or -1.
[[nodiscard]] qsizetype markupAnchorIndex(const QString& anchor);

// The document run of one markup run; tappable runs carry anchor.
[[nodiscard]] StyledRun styledRun(const text::MarkupRun& run, const MarkupLook& look, const QString& anchor);

// A run of exactly gap pixels of blank space in format (a space whose
// letter spacing makes up the rest).
[[nodiscard]] StyledRun gapRun(const QTextCharFormat& format, double gap);

// Replaces the document's content with the runs, as plain characters with
// formats: nothing in them is read as markup.
void writeRuns(QTextDocument& document, const std::vector<StyledRun>& runs, const MarkupLook& look);

// The number of laid-out lines of the document at its text width.
[[nodiscard]] int lineCount(QTextDocument& document);

// A structured-mention payload handed over from QML (lists, maps, texts,
// numbers) as a JSON value.
[[nodiscard]] JsonValue jsonFromVariant(const QVariant& value);

} // namespace vesk
