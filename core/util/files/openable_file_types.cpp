#include "core/util/files/openable_file_types.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vesk {
namespace {

constexpr std::array<std::u16string_view, 46> kOpenableExtensions{
    u".avif", u".bmp", u".gif", u".heic", u".heif", u".ico", u".jpeg", u".jpg", u".png", u".tif", u".tiff", u".webp",
    u".3g2", u".3gp", u".avi", u".m4v", u".mkv", u".mov", u".mp4", u".mpeg", u".mpg", u".ogv", u".webm", u".wmv",
    u".aac", u".amr", u".flac", u".m4a", u".mp3", u".oga", u".ogg", u".opus", u".wav", u".wma",
    u".pdf", u".txt", u".docx", u".xlsx", u".pptx", u".odf", u".odg", u".odp", u".ods", u".odt", u".epub", u".fb2",
};

constexpr std::array<std::u16string_view, 71> kBlockedInnerExtensions{
    u"appinstaller", u"application", u"appref-ms", u"appx", u"appxbundle", u"bat", u"chm", u"cmd", u"com",
    u"cpl", u"diagcab", u"diagcfg", u"diagpkg", u"docm", u"dotm", u"exe", u"gadget", u"hta", u"inf", u"ins",
    u"isp", u"jar", u"js", u"jse", u"library-ms", u"lnk", u"mde", u"msc", u"msi", u"msix", u"msixbundle", u"msp",
    u"mst", u"ocx", u"pif", u"potm", u"ppam", u"ppsm", u"pptm", u"prf", u"ps1", u"ps1xml", u"ps2", u"ps2xml",
    u"psc1", u"psc2", u"reg", u"scf", u"scr", u"sct", u"search-ms", u"settingcontent-ms", u"shb", u"shs", u"slk",
    u"sys", u"url", u"vb", u"vbe", u"vbs", u"vhd", u"vhdx", u"vsmacros", u"ws", u"wsc", u"wsf", u"wsh", u"xlam",
    u"xll", u"xlsm", u"xltm",
};

template <std::size_t N>
bool contains(const std::array<std::u16string_view, N>& list, QStringView text)
{
    const std::u16string_view wanted(text.utf16(), std::size_t(text.size()));
    return std::find(list.begin(), list.end(), wanted) != list.end();
}

} // namespace

std::optional<CheckedFolder> exportDirectory(const QString& downloads)
{
    if (downloads.isEmpty()) {
        return std::nullopt;
    }
    return openOwnFolderChain(downloads, {QStringLiteral("Vesk")}, FolderRules{.createMode = 0777, .ownerOnly = false});
}

bool isOpenableExtension(QStringView lowerExtension)
{
    return contains(kOpenableExtensions, lowerExtension);
}

bool isBlockedInnerExtension(QStringView lowerSegment)
{
    return lowerSegment.startsWith(u"msh") || lowerSegment.startsWith(u"ps2")
        || contains(kBlockedInnerExtensions, lowerSegment);
}

} // namespace vesk
