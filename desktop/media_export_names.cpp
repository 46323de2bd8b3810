#include "desktop/media_export_names.h"

#include "core/util/files/openable_file_types.h"

#include <QStringList>

#include <array>

namespace vesk::media_export {
namespace {

constexpr char16_t kReplacement = u'_';

bool isForbidden(char16_t unit)
{
    switch (unit) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
        return true;
    default:
        return unit < 32;
    }
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

qsizetype utf8Length(char32_t codePoint)
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// The longest start of text within both limits that never splits a
// surrogate pair (the text holds no lone surrogates any more).
QString cutTo(const QString& text, qsizetype maxUnits, qsizetype maxBytes)
{
    qsizetype units = 0;
    qsizetype bytes = 0;
    while (units < text.size()) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        const qsizetype width = pair ? 2 : 1;
        const qsizetype size = pair ? 4 : utf8Length(text[units].unicode());
        if (units + width > maxUnits || bytes + size > maxBytes) {
            break;
        }
        units += width;
        bytes += size;
    }
    return text.left(units);
}

qsizetype utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

} // namespace

qsizetype extensionStart(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

bool isReservedDeviceName(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    QStringView base = dot >= 0 ? name.left(dot) : name;
    while (base.endsWith(u' ')) {
        base.chop(1);
    }
    const QString upper = base.toString().toUpper();
    static const std::array<QStringView, 7> kDevices{u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$", u"CLOCK$"};
    for (const QStringView device : kDevices) {
        if (upper == device) {
            return true;
        }
    }
    if (upper.size() != 4 || !(upper.startsWith(u"COM") || upper.startsWith(u"LPT"))) {
        return false;
    }
    const char16_t digit = upper[3].unicode();
    return (digit >= u'1' && digit <= u'9') || digit == u'\u00B9' || digit == u'\u00B2' || digit == u'\u00B3';
}

QString sanitizeExportName(const QString& name)
{
    const qsizetype separator = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u'/'));
    QString last = name.mid(separator + 1);
    if (separator < 0 && last.size() >= 2 && isAsciiLetter(last[0]) && last[1] == u':') {
        last.remove(0, 2);
    }

    QString clean;
    clean.reserve(last.size());
    for (qsizetype i = 0; i < last.size(); ++i) {
        const QChar unit = last[i];
        if (unit.isHighSurrogate() && i + 1 < last.size() && last[i + 1].isLowSurrogate()) {
            clean.append(unit);
            clean.append(last[++i]);
        } else if (unit.isSurrogate() || isForbidden(unit.unicode())) {
            clean.append(QChar(kReplacement));
        } else {
            clean.append(unit);
        }
    }
    while (clean.endsWith(u'.') || clean.endsWith(u' ')) {
        clean.chop(1);
    }
    if (clean.isEmpty()) {
        clean = QStringLiteral("vesk-attachment");
    }
    if (isReservedDeviceName(clean)) {
        clean.prepend(QChar(kReplacement));
    }
    if (clean.size() <= kMaxNameUnits && utf8Size(clean) <= kMaxNameBytes) {
        return clean;
    }
    const qsizetype start = extensionStart(clean);
    const QString extension = cutTo(start >= 0 ? clean.mid(start) : QString(), kMaxExtensionUnits, kMaxNameBytes);
    const QString stem = cutTo(start >= 0 ? clean.left(start) : clean, kMaxNameUnits - extension.size(),
                               kMaxNameBytes - utf8Size(extension));
    return stem + extension;
}

QString uniqueExportPath(const QString& folder, const QString& name, const std::function<bool(const QString&)>& exists)
{
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    if (!exists(name)) {
        return prefix + name;
    }
    const qsizetype start = extensionStart(name);
    const QString stem = start >= 0 ? name.left(start) : name;
    const QString extension = start >= 0 ? name.mid(start) : QString();
    for (qint64 n = 2;; ++n) {
        const QString candidate = stem + QStringLiteral(" (") + QString::number(n) + u')' + extension;
        if (!exists(candidate)) {
            return prefix + candidate;
        }
    }
}

bool isOpenableFileName(QStringView name)
{
    if (name.isEmpty() || name.endsWith(u'.') || name.endsWith(u' ') || name.contains(u':')) {
        return false;
    }
    for (const QChar unit : name) {
        if (unit.unicode() < 32) {
            return false;
        }
    }
    const QString lower = name.toString().toLower();
    const qsizetype first = lower.indexOf(u'.');
    const qsizetype last = lower.lastIndexOf(u'.');
    if (first >= 0 && first < last) {
        const QStringList inner = lower.mid(first + 1, last - first - 1).split(u'.');
        for (const QString& segment : inner) {
            if (segment.isEmpty() || isBlockedInnerExtension(segment)) {
                return false;
            }
        }
    }
    const qsizetype start = extensionStart(lower);
    return start >= 0 && isOpenableExtension(QStringView(lower).mid(start));
}

} // namespace vesk::media_export
