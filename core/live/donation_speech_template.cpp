#include "core/live/donation_speech_template.h"

#include "core/util/white_space.h"

#include <algorithm>

namespace vesk {

namespace {

constexpr QStringView kPlaceholders[] = {u"{name}", u"{amount}", u"{message}"};

// The placeholder starting at pos, or -1.
[[nodiscard]] int placeholderAt(QStringView text, qsizetype pos)
{
    for (int i = 0; i < 3; ++i) {
        if (text.mid(pos).startsWith(kPlaceholders[i])) {
            return i;
        }
    }
    return -1;
}

} // namespace

qsizetype DonationSpeechTemplate::codePointCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return count;
}

QString DonationSpeechTemplate::bounded(QStringView text, qsizetype count)
{
    qsizetype i = 0;
    for (qsizetype taken = 0; taken < count && i < text.size(); ++taken) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        }
        ++i;
    }
    return text.left(i).toString();
}

bool DonationSpeechTemplate::valid(QStringView templateText)
{
    if (codePointCount(templateText) > kMaxTemplateCodePoints) {
        return false;
    }
    for (qsizetype i = 0; i < templateText.size(); ++i) {
        const int placeholder = placeholderAt(templateText, i);
        if (placeholder >= 0) {
            i += kPlaceholders[placeholder].size() - 1;
            continue;
        }
        if (templateText[i] == u'{' || templateText[i] == u'}') {
            return false;
        }
    }
    return true;
}

QString DonationSpeechTemplate::amount(qint64 kopecks)
{
    const qint64 clamped = std::clamp<qint64>(kopecks, 0, kMaxKopecks);
    const qint64 roubles = clamped / 100;
    const qint64 rest = clamped % 100;
    if (rest == 0) {
        return QString::number(roubles);
    }
    return QString::number(roubles) + QLatin1Char(',') + QStringLiteral("%1").arg(rest, 2, 10, QLatin1Char('0'));
}

QString DonationSpeechTemplate::plain(QStringView text, qsizetype limit)
{
    // Markup becomes a blank; then controls and white-space runs collapse.
    QString blanked;
    blanked.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'<') {
            const qsizetype close = text.indexOf(u'>', i + 1);
            if (close >= 0) {
                blanked.append(QLatin1Char(' '));
                i = close;
                continue;
            }
        }
        blanked.append(text[i]);
    }
    return trimWhiteSpace(bounded(collapseToLine(blanked), std::max<qsizetype>(limit, 0)));
}

QString DonationSpeechTemplate::expand(qint64 amountKopecks, QStringView message, QStringView donorName,
                                       QStringView templateText)
{
    if (!valid(templateText)) {
        return QString();
    }
    const QString values[] = {
        plain(donorName, kMaxNameCodePoints),
        amount(amountKopecks),
        plain(message, kMaxTextCodePoints),
    };
    QString out;
    out.reserve(templateText.size());
    for (qsizetype i = 0; i < templateText.size(); ++i) {
        const int placeholder = placeholderAt(templateText, i);
        if (placeholder >= 0) {
            // Inserted values are not scanned again.
            out.append(values[placeholder]);
            i += kPlaceholders[placeholder].size() - 1;
        } else {
            out.append(templateText[i]);
        }
    }
    return plain(out, kMaxTextCodePoints);
}

} // namespace vesk
