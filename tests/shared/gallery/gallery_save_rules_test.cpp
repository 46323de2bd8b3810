#include "shared/gallery/gallery_save_rules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

using namespace Qt::StringLiterals;

struct NameCase {
    const char* name;
    QString reference;
    QString fileName;
    QString mimeType;
};

class GallerySaveNames : public testing::TestWithParam<NameCase> {};

TEST_P(GallerySaveNames, NameAndTypeFollowTheLastSegment)
{
    const NameCase& c = GetParam();
    const QString name = galleryImageFileName(c.reference, 1700000000123);
    EXPECT_EQ(name, c.fileName);
    EXPECT_EQ(galleryImageMimeType(name), c.mimeType);
}

INSTANTIATE_TEST_SUITE_P(Table, GallerySaveNames,
    testing::Values(
        NameCase{"NoDot", u"https://cdn/m/abcdef"_s, u"vesk-media-1700000000123.jpg"_s, u"image/jpeg"_s},
        NameCase{"Webp", u"https://cdn/m/cat.webp"_s, u"cat.webp"_s, u"image/webp"_s},
        NameCase{"UpperPng", u" https://cdn/m/A.PNG?x=1#y "_s, u"A.PNG"_s, u"image/png"_s},
        NameCase{"TrailingSlash", u"https://cdn/m/anim.gif/"_s, u"anim.gif"_s, u"image/gif"_s},
        NameCase{"Heif", u"/var/x/photo.heif"_s, u"photo.heif"_s, u"image/heic"_s},
        NameCase{"Heic", u"https://cdn/p.heic"_s, u"p.heic"_s, u"image/heic"_s},
        NameCase{"PercentDecoded", u"https://cdn/%D0%BA%D0%BE%D1%82%20.jpeg"_s, u"кот .jpeg"_s,
            u"image/jpeg"_s},
        NameCase{"OtherType", u"https://cdn/doc.bmp"_s, u"doc.bmp"_s, u"image/jpeg"_s},
        NameCase{"FileUri", u"file:///tmp/x/%D1%84.png"_s, u"ф.png"_s, u"image/png"_s},
        NameCase{"Blank", u"  "_s, u"vesk-media-1700000000123.jpg"_s, u"image/jpeg"_s},
        NameCase{"HostIsNoName", u"https://cdn.example/?name=a.png"_s, u"vesk-media-1700000000123.jpg"_s, u"image/jpeg"_s}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(GalleryLocalFiles, OnlyFilesInsideOurOwnFoldersMayBeSaved)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString cache = home.filePath(u"cache"_s);
    const QString secret = home.filePath(u"secret"_s);
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_TRUE(QDir().mkpath(secret));
    auto write = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    write(cache + u"/a.jpg"_s);
    write(secret + u"/id_ed25519"_s);
    // A link inside the cache that leads out of it.
    ASSERT_TRUE(QFile::link(secret + u"/id_ed25519"_s, cache + u"/escape.jpg"_s));
    // A sibling folder whose name only starts like the cache's.
    ASSERT_TRUE(QDir().mkpath(cache + u"-other"_s));
    write(cache + u"-other/b.jpg"_s);

    const QStringList roots{cache};
    EXPECT_TRUE(galleryLocalFileAllowed(cache + u"/a.jpg"_s, roots));
    EXPECT_TRUE(galleryLocalFileAllowed(cache + u"/../cache/a.jpg"_s, roots));
    EXPECT_FALSE(galleryLocalFileAllowed(secret + u"/id_ed25519"_s, roots));
    EXPECT_FALSE(galleryLocalFileAllowed(cache + u"/../secret/id_ed25519"_s, roots));
    EXPECT_FALSE(galleryLocalFileAllowed(cache + u"/escape.jpg"_s, roots));
    EXPECT_FALSE(galleryLocalFileAllowed(cache + u"-other/b.jpg"_s, roots));
    EXPECT_FALSE(galleryLocalFileAllowed(cache + u"/missing.jpg"_s, roots));
    EXPECT_FALSE(galleryLocalFileAllowed(cache, roots));
    EXPECT_FALSE(galleryLocalFileAllowed(cache + u"/a.jpg"_s, {}));
    EXPECT_FALSE(galleryLocalFileAllowed(u""_s, roots));
}

} // namespace
} // namespace vesk
