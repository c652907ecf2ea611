/*
 * Tests HelpNames, which decides which stored help files are listed in a project and how they and
 * references to them are spelled. fileRule turns a stored path into a ProjectFile, with "/"
 * separators, case applied and a listed flag. MakeHelpRef and makePathRef turn reference text into
 * the spelling of a listed file. Both use the list given to setFileList, so with no list set, a
 * reference keeps its own spelling apart from the case rule. Where names differ only in case, the
 * order of that list decides the match.
 */
#include "qthelp/names/HelpNames.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace tarvel;
using tarvel::test::u8;

namespace {

// Keeps the given order, which matters because the first of several names equal but for case wins
// a reference.
TStringList fileList(std::initializer_list<const char*> paths)
{
    TStringList list;
    for (const char* p : paths)
        list.Add(u8(p));
    return list;
}

} // namespace

// Both "," and ";" split items. Blanks, tabs and control characters (\x01, \x1F, \r\n) are trimmed
// only at an item's ends, so "x y" keeps its space. Empty items are dropped, and repeated ones are
// kept.
TEST(HelpNames, SplitFilterAttributesKeepsTrimmedNonEmptyItems)
{
    struct Case {
        const char* text;
        QStringList items;
    } cases[] = {
        {"", {}},
        {" \t ", {}},
        {"a", {"a"}},
        {"  qt , 6.4 ;;tools,", {"qt", "6.4", "tools"}},
        {"a;a, a", {"a", "a", "a"}},
        {"\x01x y\x1F;\tz\r\n", {"x y", "z"}},
        {",;,", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitFilterAttributes(u8(c.text)), c.items) << c.text;
}

// Only A–Z are lowered, so "Ä" stays. The "\" separator is left as it is here, because turning it
// into "/" is fileRule's job.
TEST(HelpNames, CaseRuleChangesOnlyAsciiLetters)
{
    EXPECT_EQ(HelpNames(true).ApplyFileNameCase(u8("HTML\\Ärger_Z.HTM")), u8("html\\Ärger_z.htm"));
    EXPECT_EQ(HelpNames(false).ApplyFileNameCase(u8("HTML\\Ärger_Z.HTM")), u8("HTML\\Ärger_Z.HTM"));
}

// Unlisted are names starting with "#" or "$", .hhc/.hhk/.txt in any case, and names with no
// extension in their last part ("a.b\noext"). Also unlisted are paths with an empty part or a "."
// or ".." part.
TEST(HelpNames, FileRuleListsWhatBelongsInTheHelp)
{
    struct Case {
        const char* path;
        bool lowercase;
        bool listed;
        const char* fileText;
        const char* folder;
        const char* name;
    } cases[] = {
        {"index.htm", false, true, "index.htm", "", "index.htm"},
        {"HTML\\Intro.HTM", false, true, "HTML/Intro.HTM", "HTML", "Intro.HTM"},
        {"HTML\\Intro.HTM", true, true, "html/intro.htm", "html", "intro.htm"},
        {"a\\B\\c\\Pic.GIF", true, true, "a/b/c/pic.gif", "a/b/c", "pic.gif"}, // "/" at every level
        {"Ä\\Straße.htm", true, true, "Ä/straße.htm", "Ä", "straße.htm"},
        {"styles\\site.css", false, true, "styles/site.css", "styles", "site.css"},
        {"#SYSTEM", false, false, "", "", ""},
        {"#URLSTR", false, false, "", "", ""},
        {"$WWKeywordLinks\\BTree", false, false, "", "", ""},
        {"$OBJINST.dat", false, false, "", "", ""},
        {"toc.hhc", false, false, "", "", ""},
        {"Index.HHK", false, false, "", "", ""},
        {"cshelp.TXT", false, false, "", "", ""},
        {"README", false, false, "", "", ""},
        {"folder\\", false, false, "", "", ""},
        {"a.b\\noext", false, false, "", "", ""},
        // ":" is part of a stored name: "a:b.htm" must not become (and overwrite) "b.htm".
        {"a:b.htm", false, true, "a:b.htm", "", "a:b.htm"},
        {"dir\\X:Y.htm", true, true, "dir/x:y.htm", "dir", "x:y.htm"},
        // Names that would leave the extraction folder, or that no file can have.
        {"..\\..\\evil.htm", false, false, "", "", ""},
        {"a\\.\\b.htm", false, false, "", "", ""},
        {"a\\\\b.htm", false, false, "", "", ""},
        {"..", false, false, "", "", ""},
    };
    for (const Case& c : cases) {
        const ProjectFile f = HelpNames(c.lowercase).fileRule(u8(c.path));
        EXPECT_EQ(f.listed, c.listed) << c.path;
        // Only a listed file has spellings worth checking.
        if (!c.listed)
            continue;
        EXPECT_EQ(f.fileText, u8(c.fileText)) << c.path;
        EXPECT_EQ(f.folder, u8(c.folder)) << c.path;
        EXPECT_EQ(f.name, u8(c.name)) << c.path;
    }
    // The extension is taken with its dot and with its case as stored.
    EXPECT_EQ(HelpNames().fileRule(u8("a\\page.Html")).extension, u8(".Html"));
}

// With no file list, "\" becomes "/" and escapes are decoded. UTF-8 byte runs become one
// character, and any other byte becomes the character of that byte value: "%C3%28" yields "Ã(". A
// bad escape becomes a blank. The part after "#" is decoded but keeps its case.
TEST(HelpNames, MakeHelpRefDecodesEscapesAndSeparators)
{
    struct Case {
        const char* path;
        bool lowercase;
        const char* ref;
    } cases[] = {
        {"HTML\\Intro.htm", true, "html/intro.htm"},
        {"HTML\\Intro.htm", false, "HTML/Intro.htm"},
        {"My%20Page.htm", false, "My Page.htm"},
        {"%C3%A4rger.htm", false, "ärger.htm"}, // UTF-8 bytes form one character
        {"%e2%82%ac.htm", false, "€.htm"},
        {"%F0%9F%98%80.htm", false, "\xF0\x9F\x98\x80.htm"},
        {"caf%E9.htm", false, "café.htm"},             // not UTF-8: the byte's character
        {"%C3%28.htm", false, "\xC3\x83(.htm"},        // broken sequence: byte by byte
        {"%C0%AF.htm", false, "\xC3\x80\xC2\xAF.htm"}, // overlong form is no UTF-8
        {"%zz.htm", false, " .htm"},                   // not hexadecimal: a blank
        {"a%4", false, "a\x04"},                       // one digit left at the end
        {"a%", false, "a "},
        {"%5C.htm", false, "\\.htm"},                                // an escaped "\" stays
        {"Dir\\Page.HTM#Section_B", true, "dir/page.htm#Section_B"}, // anchors keep their case
        {"Page.htm#A%20B", true, "page.htm#A B"},
        {"Page.htm#", true, "page.htm#"},
        {"http://Example.COM/X.htm", true, "http://example.com/x.htm"},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpNames(c.lowercase).MakeHelpRef(u8(c.path)), u8(c.ref)) << c.path;
}

// "Readme.txt" is in the list but fileRule does not list .txt files, so "readme.txt" finds nothing
// to match and keeps its spelling.
TEST(HelpNames, MakeHelpRefTakesTheSpellingOfAListedFile)
{
    HelpNames names(false);
    names.setFileList(fileList({"#SYSTEM", "HTML\\Intro.htm", "Caf\xC3\xA9.htm", "$WWKeywordLinks\\BTree", "Readme.txt",
                                "Images\\Logo.GIF", "A\\B.htm"}));
    struct Case {
        const char* path;
        const char* ref;
    } cases[] = {
        {"html\\INTRO.HTM", "HTML/Intro.htm"},
        {"html/intro.htm#Top", "HTML/Intro.htm#Top"},
        {"/html/intro.htm", "HTML/Intro.htm"}, // a leading "/" names the root
        {"CAF%C3%A9.HTM", "Caf\xC3\xA9.htm"},
        {"caf%E9.htm", "Caf\xC3\xA9.htm"},      // Latin-1 escape of the same name
        {"CAF\xC3\x89.htm", "CAF\xC3\x89.htm"}, // only ASCII letters match without case
        {"readme.txt", "readme.txt"},           // not listed: stays as written
        {"images\\logo.gif", "Images/Logo.GIF"},
        {"a\\b.htm", "A/B.htm"},
        {"missing.htm#X", "missing.htm#X"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names.MakeHelpRef(u8(c.path)), u8(c.ref)) << c.path;

    HelpNames lower(true);
    lower.setFileList(fileList({"HTML\\Intro.htm"}));
    // With lowercasing on, the listed spelling is itself lowered before it is used.
    EXPECT_EQ(lower.MakeHelpRef(u8("Html\\INTRO.htm#Top")), u8("html/intro.htm#Top"));
}

// Of listed names equal but for case, a reference in yet another case takes
// the first in list order, with capitals or without; an exact name keeps its own.
TEST(HelpNames, AReferenceInAnyCaseTakesTheFirstListedSpelling)
{
    HelpNames names(false);
    names.setFileList(
        fileList({"One.htm", "one.htm", "two.htm", "TWO.htm", "Three.HTM", "d\\four.htm", "D\\Four.htm"}));
    const struct {
        const char* path;
        const char* ref;
    } cases[] = {
        {"ONE.HTM", "One.htm"},        {"one.htm", "one.htm"},     {"Two.htm", "two.htm"},
        {"TWO.htm", "TWO.htm"},        {"three.htm", "Three.HTM"}, {"D\\FOUR.HTM", "d/four.htm"},
        {"D\\Four.htm", "D/Four.htm"}, {"five.htm", "five.htm"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(names.MakeHelpRef(u8(c.path)), u8(c.ref)) << c.path;
        // Every reference that matched names a listed file again, and only the unlisted "five.htm"
        // finds none. For example, "D\FOUR.HTM" matches both "d\four.htm" and "D\Four.htm", and
        // the first of them in list order wins, giving "d/four.htm".
        EXPECT_EQ(names.listedFile(names.MakeHelpRef(u8(c.path))).isEmpty(), QByteArray(c.path) == "five.htm")
            << c.path;
    }
}

TEST(HelpNames, ControlCharactersInNamesBecomeBlanksThatReferencesFind)
{
    // A CR, a TAB or a C1 character does not survive the project file or a URL: the
    // file is kept under "_" in its place, and references that spell the character
    // (as an escape or as it is) find it there.
    HelpNames names(true);
    names.setFileList(fileList({"Line\rBreak.htm", "dir\x01\\Tab\tbed.htm", "C1\xC2\x85.htm"}));
    // fileText and name put "_" where the CR was. referenceText keeps the CR, lowered, and that is
    // the text references are matched against.
    const ProjectFile f = names.fileRule(u8("Line\rBreak.htm"));
    EXPECT_TRUE(f.listed);
    EXPECT_EQ(f.fileText, u8("line_break.htm"));
    EXPECT_EQ(f.name, u8("line_break.htm"));
    EXPECT_EQ(f.referenceText, u8("line\rbreak.htm"));
    // Folder parts get the same treatment, so "\x01" becomes "_".
    EXPECT_EQ(names.fileRule(u8("dir\x01\\Tab\tbed.htm")).folder, u8("dir_"));
    struct Case {
        const char* path;
        const char* ref;
    } cases[] = {
        {"Line%0DBreak.htm", "line_break.htm"},        {"line\rbreak.htm#Top", "line_break.htm#Top"},
        {"DIR%01\\tab%09BED.HTM", "dir_/tab_bed.htm"}, {"c1%C2%85.htm", "c1_.htm"},
        {"line_break.htm", "line_break.htm"},
    };
    // %0D, %01, %09 and the UTF-8 escape %C2%85 decode to the control characters and so match the
    // listed file. The "_" spelling matches too.
    for (const Case& c : cases)
        EXPECT_EQ(names.MakeHelpRef(u8(c.path)), u8(c.ref)) << c.path;
    EXPECT_EQ(names.listedFile(u8("Line\rBreak.htm")), u8("line_break.htm"));
    EXPECT_EQ(names.makePathRef(u8("line\rbreak.htm")), u8("line_break.htm"));
}

TEST(HelpNames, PathRefsReplaceSeparatorsAndDecodeOnlyToNameAListedFile)
{
    HelpNames names(false);
    names.setFileList(fileList({"HTML\\Start Page.htm"}));
    // A plain path matching a listed file without regard to case takes its spelling.
    EXPECT_EQ(names.makePathRef(u8("html\\start page.htm")), u8("HTML/Start Page.htm"));
    EXPECT_EQ(names.makePathRef(u8("html\\start%20page.htm")), u8("HTML/Start Page.htm"));
    // The decoded form names no listed file, so the escape stays undecoded.
    EXPECT_EQ(names.makePathRef(u8("html\\other%20page.htm")), u8("html/other%20page.htm"));
    // ".." above the root is dropped and "." is skipped before matching.
    EXPECT_EQ(names.makePathRef(u8("..\\..\\html\\.\\start page.htm")), u8("HTML/Start Page.htm"))
        << "dot levels cannot lead above the root";
    EXPECT_EQ(names.makePathRef(u8("Other\\X.htm#Anchor")), u8("Other/X.htm#Anchor"));
    // With lowercasing, the path is lowered but the anchor keeps its case.
    EXPECT_EQ(HelpNames(true).makePathRef(u8("Other\\X.htm#Anchor")), u8("other/x.htm#Anchor"));
    // A null path gives a null result.
    EXPECT_EQ(names.makePathRef(QString()), QString());
}
