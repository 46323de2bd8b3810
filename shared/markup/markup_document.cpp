#include "shared/markup/markup_document.h"

#include "core/json/json_value.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariant>

#include <cmath>

namespace vesk {

namespace {

const QString kAnchorPrefix = QStringLiteral("vesk-span:");

} // namespace

QTextCharFormat MarkupLook::baseFormat() const
{
    QTextCharFormat format;
    format.setFontFamilies(font.families().isEmpty() ? QStringList{font.family()} : font.families());
    format.setProperty(QTextFormat::FontPixelSize, font.pixelSize() > 0 ? font.pixelSize() : 14);
    format.setFontWeight(weight);
    format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    format.setFontLetterSpacing(letterSpacing);
    format.setForeground(color);
    return format;
}

QString markupAnchor(qsizetype n)
{
    return kAnchorPrefix + QString::number(n);
}

qsizetype markupAnchorIndex(const QString& anchor)
{
    if (!anchor.startsWith(kAnchorPrefix)) {
        return -1;
    }
    bool ok = false;
    const qsizetype n = QStringView(anchor).mid(kAnchorPrefix.size()).toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

StyledRun styledRun(const text::MarkupRun& run, const MarkupLook& look, const QString& anchor)
{
    using text::MarkupStyle;
    QTextCharFormat format = look.baseFormat();
    if (run.style.testFlag(MarkupStyle::Bold)) {
        format.setFontWeight(700);
    }
    if (run.style.testFlag(MarkupStyle::Strike)) {
        format.setFontStrikeOut(true);
    }
    if (run.style.testFlag(MarkupStyle::Italic)) {
        format.setFontItalic(true);
    }
    if (run.style.testFlag(MarkupStyle::Code)) {
        // "monospace" first, then the system's fixed font where the generic
        // name does not resolve.
        format.setFontFamilies({QStringLiteral("monospace"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
        format.setFontFixedPitch(true);
        if (!run.quoteContext) {
            format.setBackground(look.codeBackground);
            format.setForeground(look.accent);
        }
    }
    if (run.style.testFlag(MarkupStyle::Link)) {
        const QColor c = run.quoteContext ? look.color : look.accent;
        format.setForeground(c);
        format.setFontUnderline(true);
        format.setUnderlineColor(c);
    }
    if (!anchor.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(anchor);
    }
    return {run.text, format};
}

StyledRun gapRun(const QTextCharFormat& format, double gap)
{
    QTextCharFormat blank = format;
    blank.setAnchor(false);
    blank.setAnchorHref(QString());
    blank.setFontUnderline(false);
    blank.setFontLetterSpacing(0);
    const double space = QFontMetricsF(blank.font()).horizontalAdvance(u' ');
    blank.setFontLetterSpacingType(QFont::AbsoluteSpacing);
    blank.setFontLetterSpacing(gap - space);
    return {QStringLiteral(" "), blank};
}

void writeRuns(QTextDocument& document, const std::vector<StyledRun>& runs, const MarkupLook& look)
{
    document.clear();
    document.setDocumentMargin(0);
    QTextCursor cursor(&document);
    QTextBlockFormat block;
    block.setAlignment(look.alignment);
    if (look.lineHeight > 0) {
        const int pixels = look.font.pixelSize() > 0 ? look.font.pixelSize() : 14;
        block.setLineHeight(std::round(pixels * look.lineHeight), QTextBlockFormat::FixedHeight);
    }
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(look.baseFormat());
    for (const StyledRun& run : runs) {
        // insertText turns a line feed into a new block, which takes the
        // block format of the one before it.
        cursor.insertText(run.text, run.format);
    }
}

int lineCount(QTextDocument& document)
{
    document.documentLayout(); // lays the document out on first use
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (QTextLayout* layout = block.layout()) {
            lines += layout->lineCount();
        }
    }
    return lines;
}

JsonValue jsonFromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        std::vector<JsonValue> out;
        for (const QVariant& item : value.toList()) {
            out.push_back(jsonFromVariant(item));
        }
        return JsonValue(JsonArray(std::move(out)));
    }
    case QMetaType::QVariantMap: {
        JsonObject out;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out.insert(it.key(), jsonFromVariant(it.value()));
        }
        return JsonValue(std::move(out));
    }
    case QMetaType::Bool:
        return JsonValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return JsonValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return JsonValue(value.toDouble());
    case QMetaType::QString:
        return JsonValue(value.toString());
    default:
        break;
    }
    if (value.canConvert<QVariantList>() && !value.canConvert<QString>()) {
        return jsonFromVariant(QVariant(value.toList()));
    }
    return JsonValue();
}

} // namespace vesk
