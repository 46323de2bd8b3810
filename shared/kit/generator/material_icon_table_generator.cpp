// Writes the kit's name → code point table of the Material icon font: the
// names of the font package's code point list (SCSS map lines such as
// `"add_comment": e266,`) whose code point the font's character map holds
// (the list also names icons of newer font releases), sorted by name.
//   material_icon_table_generator <_variables.scss> <MaterialIcons-Regular.ttf> <output.cpp>
// A build tool: plain C++, no Qt.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

Bytes readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(std::string("cannot read ") + path);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t be(const Bytes& data, std::size_t offset, int size)
{
    if (offset + size > data.size()) {
        throw std::runtime_error("the font file is cut short");
    }
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = value << 8 | data[offset + i];
    }
    return value;
}

// The code points the font's Unicode character map gives a glyph.
std::set<std::uint32_t> mappedCodePoints(const Bytes& font)
{
    const std::uint32_t tables = be(font, 4, 2);
    std::size_t cmap = 0;
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (be(font, record, 4) == 0x636D6170) { // "cmap"
            cmap = be(font, record + 8, 4);
        }
    }
    if (cmap == 0) {
        throw std::runtime_error("the font has no character map");
    }
    std::size_t best = 0;
    int bestRank = 0;
    const std::uint32_t encodings = be(font, cmap + 2, 2);
    for (std::uint32_t i = 0; i < encodings; ++i) {
        const std::size_t record = cmap + 4 + 8 * i;
        const std::uint32_t platform = be(font, record, 2);
        const std::uint32_t encoding = be(font, record + 2, 2);
        const int rank = platform == 3 && encoding == 10 ? 3 : platform == 3 && encoding == 1 ? 2 : platform == 0 ? 1 : 0;
        if (rank > bestRank) {
            bestRank = rank;
            best = cmap + be(font, record + 4, 4);
        }
    }
    if (bestRank == 0) {
        throw std::runtime_error("the font has no Unicode character map");
    }
    std::set<std::uint32_t> mapped;
    const std::uint32_t format = be(font, best, 2);
    if (format == 4) {
        const std::uint32_t segments = be(font, best + 6, 2) / 2;
        const std::size_t ends = best + 14;
        const std::size_t starts = ends + 2 * segments + 2;
        const std::size_t deltas = starts + 2 * segments;
        const std::size_t rangeOffsets = deltas + 2 * segments;
        for (std::uint32_t s = 0; s < segments; ++s) {
            const std::uint32_t end = be(font, ends + 2 * s, 2);
            const std::uint32_t start = be(font, starts + 2 * s, 2);
            const std::uint32_t delta = be(font, deltas + 2 * s, 2);
            const std::size_t rangeOffsetAt = rangeOffsets + 2 * s;
            const std::uint32_t rangeOffset = be(font, rangeOffsetAt, 2);
            for (std::uint32_t c = start; c <= end && c != 0xFFFF; ++c) {
                std::uint32_t glyph = 0;
                if (rangeOffset == 0) {
                    glyph = (c + delta) & 0xFFFF;
                } else {
                    glyph = be(font, rangeOffsetAt + rangeOffset + 2 * (c - start), 2);
                    glyph = glyph == 0 ? 0 : (glyph + delta) & 0xFFFF;
                }
                if (glyph != 0) {
                    mapped.insert(c);
                }
            }
        }
    } else if (format == 12) {
        const std::uint32_t groups = be(font, best + 12, 4);
        for (std::uint32_t g = 0; g < groups; ++g) {
            const std::size_t group = best + 16 + 12 * g;
            const std::uint32_t start = be(font, group, 4);
            const std::uint32_t end = be(font, group + 4, 4);
            const std::uint32_t glyph = be(font, group + 8, 4);
            for (std::uint32_t c = start; c <= end; ++c) {
                if (glyph + (c - start) != 0) {
                    mapped.insert(c);
                }
            }
        }
    } else {
        throw std::runtime_error("unsupported character map format " + std::to_string(format));
    }
    return mapped;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <codepoints.scss> <font.ttf> <output.cpp>\n", argv[0]);
        return 2;
    }
    try {
        const std::set<std::uint32_t> mapped = mappedCodePoints(readFile(argv[2]));
        std::ifstream list(argv[1]);
        if (!list) {
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        }
        const std::regex entry(R"re(^\s*"([a-z0-9_]+)":\s*([0-9a-f]+),?\s*$)re");
        std::map<std::string, std::uint32_t> icons;
        std::size_t listed = 0;
        for (std::string line; std::getline(list, line);) {
            std::smatch match;
            if (!std::regex_match(line, match, entry)) {
                continue;
            }
            ++listed;
            const std::uint32_t codePoint = std::stoul(match[2].str(), nullptr, 16);
            if (mapped.count(codePoint) != 0) {
                icons[match[1].str()] = codePoint;
            }
        }
        if (icons.size() < 1000) {
            throw std::runtime_error("only " + std::to_string(icons.size()) + " icons found");
        }
        std::ostringstream out;
        out << "// Generated by shared/kit/generator/material_icon_table_generator.cpp from the icon font\n"
               "// package: "
            << icons.size() << " of its " << listed << " listed names have a glyph in the font. Do not edit.\n"
            << "#include \"shared/kit/material_icons.h\"\n\nnamespace vesk {\nnamespace {\n\n"
               "constexpr MaterialIcon kIcons[] = {\n";
        char code[16];
        for (const auto& [name, codePoint] : icons) {
            std::snprintf(code, sizeof code, "0x%x", codePoint);
            out << "    {u\"" << name << "\", " << code << "},\n";
        }
        out << "};\n\n} // namespace\n\nstd::span<const MaterialIcon> materialIconTable() noexcept\n{\n"
               "    return kIcons;\n}\n\n} // namespace vesk\n";
        // Only a changed table is written, so nothing recompiles without need.
        std::ifstream previous(argv[3], std::ios::binary);
        const std::string old((std::istreambuf_iterator<char>(previous)), std::istreambuf_iterator<char>());
        if (old != out.str()) {
            std::ofstream(argv[3], std::ios::binary | std::ios::trunc) << out.str();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "material_icon_table_generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
