#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Turning links found in user texts into safe, absolute, ASCII-only URLs
// before anything outside the application sees them.
namespace vesk::links {

// Trims white space and the punctuation that surrounds a link in prose;
// a closing bracket goes only while it has no opening partner.
[[nodiscard]] QString stripContentLinkPunctuation(QStringView text);

// An absolute http(s) URL or a "mailto:" URI, or none.
[[nodiscard]] std::optional<QString> normalizeExternalContentLink(QStringView text);

// An absolute http or https URL with an ASCII host, or none.
[[nodiscard]] std::optional<QString> normalizeExternalWebUrl(QStringView text);

// True for http(s) on the default port, without user information, on a
// public domain name: never localhost, .local, .localhost, .internal, an IP
// literal or a numeric host a browser would read as IPv4 ("0x7f", "127.1").
[[nodiscard]] bool isSafeExternalWebUri(QStringView uri);

// The host in ASCII form (Unicode labels as "xn--" Punycode), or none when
// a label holds a code point outside the allowed ranges or the result is no
// domain name.
[[nodiscard]] std::optional<QString> asciiDomainHost(QStringView host);

// Percent-decoded (UTF-8), lower-cased, one trailing "." removed; none for a
// broken escape or encoding.
[[nodiscard]] std::optional<QString> decodedWebHost(QStringView host);

[[nodiscard]] bool isDomainHost(QStringView host);

// "xn--" + the Punycode of the lower-cased label; empty on failure.
[[nodiscard]] QString punycodeLabel(QStringView label);

[[nodiscard]] bool isAllowedUnicodeDomainRune(char32_t codePoint);

} // namespace vesk::links
