#include "desktop/media_export_names.h"

#include <QSet>

#include <gtest/gtest.h>

namespace vesk::media_export {
namespace {

QString repeated(QStringView unit, qsizetype count)
{
    QString text;
    for (qsizetype i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

TEST(SanitizeExportName, MakesAnySafeName)
{
    const QString emoji = QStringLiteral("\U0001F600");
    struct Row {
        const char* name;
        QString wished;
        QString saved;
    };
    const Row rows[] = {
        {"plain", QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg")},
        {"backslash path", QStringLiteral("..\\..\\evil.exe"), QStringLiteral("evil.exe")},
        {"slash path", QStringLiteral("../../evil.exe"), QStringLiteral("evil.exe")},
        {"forbidden characters", QStringLiteral("a<b>.png"), QStringLiteral("a_b_.png")},
        {"every forbidden character", QStringLiteral("1:2\"3|4?5*6.txt"), QStringLiteral("1_2_3_4_5_6.txt")},
        {"control characters", QStringLiteral("a\tb") + QChar(1) + QStringLiteral(".png"), QStringLiteral("a_b_.png")},
        {"drive prefix", QStringLiteral("C:photo.png"), QStringLiteral("photo.png")},
        {"drive path", QStringLiteral("C:\\temp\\x.png"), QStringLiteral("x.png")},
        {"trailing dots and spaces", QStringLiteral("name. . ."), QStringLiteral("name")},
        {"only dots and spaces", QStringLiteral(". . ."), QStringLiteral("vesk-attachment")},
        {"empty", QString(), QStringLiteral("vesk-attachment")},
        {"only a folder", QStringLiteral("folder/"), QStringLiteral("vesk-attachment")},
        {"device with extension", QStringLiteral("con.txt"), QStringLiteral("_con.txt")},
        {"device alone", QStringLiteral("LPT1"), QStringLiteral("_LPT1")},
        {"device with a space before the dot", QStringLiteral("nul .txt"), QStringLiteral("_nul .txt")},
        {"zero port", QStringLiteral("COM0"), QStringLiteral("COM0")},
        {"pair kept", QStringLiteral("a") + emoji + QStringLiteral(".png"), QStringLiteral("a") + emoji + QStringLiteral(".png")},
        {"lone high surrogate", QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b.png"), QStringLiteral("a_b.png")},
        {"lone low surrogate", QChar(0xDE00) + QStringLiteral("x.png"), QStringLiteral("_x.png")},
        {"reversed pair", QString(QChar(0xDE00)) + QChar(0xD83D), QStringLiteral("__")},
        {"300 with a 30-unit extension", repeated(u"a", 270) + u'.' + repeated(u"e", 29),
         repeated(u"a", 140) + u'.' + repeated(u"e", 19)},
        {"emoji at the stem's cut", repeated(u"a", 139) + emoji + repeated(u"b", 129) + u'.' + repeated(u"e", 29),
         repeated(u"a", 139) + u'.' + repeated(u"e", 19)},
        {"emoji at the extension's cut", repeated(u"a", 200) + u'.' + repeated(u"e", 18) + emoji + QStringLiteral("zz"),
         repeated(u"a", 141) + u'.' + repeated(u"e", 18)},
        {"10 000 units", repeated(u"x", 10000), repeated(u"x", 160)},
        // 160 units of Cyrillic are 320 bytes; a Linux name holds 255.
        {"long Cyrillic", repeated(u"\u044F", 200) + QStringLiteral(".pdf"), repeated(u"\u044F", 118) + QStringLiteral(".pdf")},
        {"Cyrillic within the limits", repeated(u"\u044F", 100) + QStringLiteral(".pdf"),
         repeated(u"\u044F", 100) + QStringLiteral(".pdf")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString saved = sanitizeExportName(row.wished);
        EXPECT_EQ(saved, row.saved) << saved.toStdString();
        EXPECT_LE(saved.size(), kMaxNameUnits);
        EXPECT_LE(saved.toUtf8().size(), kMaxNameBytes);
    }
}

TEST(IsReservedDeviceName, TheDeviceNamesInAnyCase)
{
    struct Row {
        QString name;
        bool reserved;
    };
    const Row rows[] = {
        {QStringLiteral("CON"), true},       {QStringLiteral("con.txt"), true},     {QStringLiteral("Prn.tar.gz"), true},
        {QStringLiteral("aux"), true},       {QStringLiteral("NUL "), true},        {QStringLiteral("conin$"), true},
        {QStringLiteral("CONOUT$.log"), true}, {QStringLiteral("clock$"), true},    {QStringLiteral("COM1"), true},
        {QStringLiteral("lpt9.doc"), true},  {QStringLiteral("COM\u00B9"), true},   {QStringLiteral("lpt\u00B2.x"), true},
        {QStringLiteral("COM\u00B3"), true}, {QStringLiteral("COM0"), false},       {QStringLiteral("LPT10"), false},
        {QStringLiteral("COM\u2074"), false}, {QStringLiteral("console"), false},   {QStringLiteral("icon.png"), false},
        {QStringLiteral(" CON"), false},     {QStringLiteral("_con.txt"), false},   {QString(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(isReservedDeviceName(row.name), row.reserved);
    }
}

TEST(UniqueExportPath, NumbersBeforeTheExtension)
{
    struct Row {
        const char* name;
        QStringList taken;
        const char* path;
    };
    const Row rows[] = {
        {"photo.jpg", {}, "/d/photo.jpg"},
        {"photo.jpg", {QStringLiteral("photo.jpg")}, "/d/photo (2).jpg"},
        {"photo.jpg", {QStringLiteral("photo.jpg"), QStringLiteral("photo (2).jpg")}, "/d/photo (3).jpg"},
        {"archive.tar.gz", {QStringLiteral("archive.tar.gz")}, "/d/archive.tar (2).gz"},
        {"README", {QStringLiteral("README")}, "/d/README (2)"},
        {".profile", {QStringLiteral(".profile")}, "/d/.profile (2)"},
        {"a.b", {QStringLiteral("a.b"), QStringLiteral("a (3).b")}, "/d/a (2).b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QSet<QString> taken(row.taken.begin(), row.taken.end());
        EXPECT_EQ(uniqueExportPath(QStringLiteral("/d"), QString::fromUtf8(row.name),
                                   [&](const QString& name) { return taken.contains(name); }),
                  QString::fromUtf8(row.path));
    }
    // Far along, without a bound.
    EXPECT_EQ(uniqueExportPath(QStringLiteral("/d/"), QStringLiteral("x.png"),
                               [](const QString& name) { return name != u"x (1000).png"; }),
              QStringLiteral("/d/x (1000).png"));
}

TEST(IsOpenableFileName, MediaAndDocumentsOnly)
{
    struct Row {
        QString name;
        bool openable;
    };
    const Row rows[] = {
        {QStringLiteral("clip.mp4"), true},
        {QStringLiteral("Photo.JPG"), true},
        {QStringLiteral("song.Mp3"), true},
        {QStringLiteral("book.fb2"), true},
        {QStringLiteral("my.holiday.photo.jpg"), true},
        {QStringLiteral(".hidden.pdf"), true},
        {QStringLiteral("\u043E\u0442\u0447\u0451\u0442.PDF"), true},
        {QStringLiteral("clip.exe"), false},
        {QStringLiteral("clip.mp4.lnk"), false},
        {QStringLiteral("invoice.exe.pdf"), false},
        {QStringLiteral("invoice.EXE.pdf"), false},
        {QStringLiteral("a..pdf"), false},
        {QStringLiteral("x.msh1xml.txt"), false},
        {QStringLiteral("x.ps2anything.txt"), false},
        {QStringLiteral("x.settingcontent-ms.pdf"), false},
        {QStringLiteral("old.doc"), false},
        {QStringLiteral("noextension"), false},
        {QStringLiteral(".pdf"), false},
        {QStringLiteral("report.pdf."), false},
        {QStringLiteral("report.pdf "), false},
        {QStringLiteral("a:b.pdf"), false},
        {QStringLiteral("a") + QChar(0x1F) + QStringLiteral(".pdf"), false},
        {QString(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(isOpenableFileName(row.name), row.openable);
    }
}

} // namespace
} // namespace vesk::media_export
