/*
 * Checks how Path splits a text into volume, directory, file name and extension, and how it joins,
 * copies and expands paths. Most tests construct a Path from a wide string and compare its getters
 * with literals; the two larger ones walk a table of rows. Tests of $(NAME) references first set
 * process environment variables through ScopedVariable, which have to be alive while the Path is
 * built and read.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "Core/Io/Path.h"

using namespace korvane;

namespace
{

// One row of expected answers for a text. There is no field for hasVolume(), because the test
// derives it from whether volume is empty.
struct Resolved
{
	const wchar_t* text;
	const wchar_t* volume;
	bool relative;
	const wchar_t* pathOnly;
	const wchar_t* pathName;
	const wchar_t* fileName;
	const wchar_t* extension;
};

// Sets a variable for one test and restores the environment afterwards.
class ScopedVariable
{
public:
	ScopedVariable(const char* name, const char* value)
		: m_name(name)
	{
		// A null value makes sure the variable is absent, which is a different case from one set
		// to an empty string.
		if (value)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}

	~ScopedVariable() { unsetenv(m_name); }

private:
	// Only the pointer is kept, so the name has to outlive the object; the tests pass string
	// literals.
	const char* m_name;
};

}

TEST(PathTest, ResolvesItsText)
{
	// Separators become "/" and runs of them collapse, the volume and extension turn lower case,
	// and a trailing "/" leaves the file name empty. "d:" shows that a volume alone does not make
	// a path absolute, "~" gains a leading "/", and "." and ".." are kept rather than resolved.
	const Resolved cases[] = {
		{ L"Textures/Ground.DDS", L"", true, L"Textures", L"Textures/Ground.DDS", L"Ground.DDS", L"dds" },
		{ L"C:\\Data\\Level 1\\scene.xml", L"c", false, L"c:/Data/Level 1", L"c:/Data/Level 1/scene.xml", L"scene.xml", L"xml" },
		{ L"/a//b/c", L"", false, L"/a/b", L"/a/b/c", L"c", L"" },
		{ L"x///y/z", L"", true, L"x/y", L"x/y/z", L"z", L"" },
		{ L"file", L"", true, L"", L"file", L"file", L"" },
		{ L"d:", L"d", true, L"d:", L"d:", L"", L"" },
		{ L"~/cfg/x.ini", L"", false, L"/~/cfg", L"/~/cfg/x.ini", L"x.ini", L"ini" },
		{ L"", L"", true, L"", L"", L"", L"" },
		{ L"/", L"", false, L"/", L"/", L"", L"" },
		{ L"/usr/share/", L"", false, L"/usr/share", L"/usr/share", L"", L"" },
		{ L"Data:/Levels/One.Scene.XDI", L"data", false, L"data:/Levels", L"data:/Levels/One.Scene.XDI", L"One.Scene.XDI", L"xdi" },
		{ L"./a/../b.txt", L"", true, L"./a/..", L"./a/../b.txt", L"b.txt", L"txt" },
		{ L"c:relative\\file.", L"c", true, L"c:relative", L"c:relative/file.", L"file.", L"" },
	};
	for (const Resolved& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
		Path path(c.text);
		// The text comes back exactly as given, with its backslashes and case; only the derived
		// parts are normalised.
		EXPECT_EQ(path.getText(), c.text);
		EXPECT_EQ(path.getVolume(), c.volume);
		EXPECT_EQ(path.hasVolume(), *c.volume != 0);
		EXPECT_EQ(path.isRelative(), c.relative);
		EXPECT_EQ(path.getPathOnly(), c.pathOnly);
		EXPECT_EQ(path.getPathName(), c.pathName);
		EXPECT_EQ(path.getFileName(), c.fileName);
		EXPECT_EQ(path.getExtension(), c.extension);
	}
}

TEST(PathTest, DerivedNames)
{
	Path scene(L"C:\\Data\\Level 1\\scene.xml");
	// Only "c:" is cut off, so the leading "/" stays and the result is still rooted.
	EXPECT_EQ(scene.getPathNameNoVolume(), L"/Data/Level 1/scene.xml");
	EXPECT_EQ(scene.getPathNameNoExtension(), L"c:/Data/Level 1/scene");
	EXPECT_EQ(scene.getFileNameNoExtension(), L"scene");

	Path ground(L"Textures/Ground.DDS");
	EXPECT_EQ(ground.getFileNameNoExtension(), L"Ground");
	EXPECT_EQ(ground.getPathNameNoVolume(), L"Textures/Ground.DDS");

	// The cut is made at the last "." of the whole path name, even in a directory.
	Path readme(L"archive.old/readme");
	EXPECT_EQ(readme.getExtension(), L"");
	EXPECT_EQ(readme.getPathNameNoExtension(), L"archive");
	// The file name is separated before its extension is cut, so the dot in the directory has no
	// effect here.
	EXPECT_EQ(readme.getFileNameNoExtension(), L"readme");
}

// A default-constructed Path differs from Path(L""): that one is relative with an empty path name,
// while this one is absolute and names "/".
TEST(PathTest, EmptyPathIsAbsoluteAndEmpty)
{
	Path path;
	EXPECT_FALSE(path.isRelative());
	EXPECT_FALSE(path.hasVolume());
	EXPECT_EQ(path.getText(), L"");
	EXPECT_EQ(path.getFileName(), L"");
	EXPECT_EQ(path.getPathName(), L"/");
}

TEST(PathTest, ExpandsEnvironmentReferences)
{
	ScopedVariable home("KORVANE_TEST_HOME", "E:\\Users\\Me");
	ScopedVariable unset("KORVANE_TEST_UNSET", nullptr);
	// The value refers to a variable that is set only on the next line, which works because
	// references are looked up when a Path needs them, not when the variable is set.
	ScopedVariable outer("KORVANE_TEST_OUTER", "$(KORVANE_TEST_INNER)/outer");
	ScopedVariable inner("KORVANE_TEST_INNER", "/srv/data");

	struct Case
	{
		const wchar_t* text;
		const wchar_t* volume;
		bool relative;
		const wchar_t* pathName;
	};
	// Volume and relativity are judged after expansion: the first row gets its volume "e" from the
	// variable's value, and an unset variable expands to nothing, so "$(...)/x" becomes the
	// absolute "/x".
	const Case cases[] = {
		{ L"$(KORVANE_TEST_HOME)/x", L"e", false, L"e:/Users/Me/x" },
		{ L"$(KORVANE_TEST_UNSET)/x", L"", false, L"/x" },
		{ L"a$(KORVANE_TEST_UNSET)b", L"", true, L"ab" },
		// A value's own references are expanded too.
		{ L"$(KORVANE_TEST_OUTER)/$(KORVANE_TEST_INNER).bin", L"", false, L"/srv/data/outer/srv/data.bin" },
		// Without its ")" a reference stays text.
		{ L"a/$(KORVANE_TEST_HOME/b", L"", true, L"a/$(KORVANE_TEST_HOME/b" },
		{ L"$(KORVANE_TEST_UNSET", L"", true, L"$(KORVANE_TEST_UNSET" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(testing::Message() << "text '" << c.text << "'");
		Path path(c.text);
		EXPECT_EQ(path.getText(), c.text);
		EXPECT_EQ(path.getVolume(), c.volume);
		EXPECT_EQ(path.isRelative(), c.relative);
		EXPECT_EQ(path.getPathName(), c.pathName);
	}
}

TEST(PathTest, SelfReferencingVariablesEnd)
{
	ScopedVariable loop("KORVANE_TEST_LOOP", "a/$(KORVANE_TEST_LOOP)");
	Path path(L"$(KORVANE_TEST_LOOP)");
	EXPECT_TRUE(path.isRelative());
	// Two rounds of expansion are enough to produce "a/a/"; the test leaves open how many more are
	// made and what the tail looks like.
	EXPECT_EQ(path.getPathName().substr(0, 4), L"a/a/");

	// Each expansion doubles this one; the text stays bounded.
	ScopedVariable doubling("KORVANE_TEST_DOUBLE", "$(KORVANE_TEST_DOUBLE)$(KORVANE_TEST_DOUBLE)x");
	Path doubled(L"/$(KORVANE_TEST_DOUBLE)");
	EXPECT_LT(doubled.getPathName().size(), 100000u);
}

TEST(PathTest, EnvironmentValuesAreUtf8)
{
	// The bytes C3 BC are U+00FC, and F0 9F 98 80 are U+1F600, which has to arrive as the
	// surrogate pair D83D DE00.
	ScopedVariable home("KORVANE_TEST_HOME", "/home/j\xc3\xbcrgen/\xf0\x9f\x98\x80");
	Path path(L"$(KORVANE_TEST_HOME)/save.dat");
	EXPECT_EQ(path.getPathOnly(), L"/home/j\u00fcrgen/\xd83d\xde00");
}

TEST(PathTest, Concatenation)
{
	EXPECT_EQ((Path(L"c:/Game") + Path(L"Levels")).getPathName(), L"c:/Game/Levels");
	// An absolute right side replaces the left one entirely, including its volume.
	EXPECT_EQ((Path(L"c:/Game") + Path(L"/Levels")).getPathName(), L"/Levels");
	EXPECT_EQ((Path(L"/usr") + Path(L"share/x.txt")).getPathName(), L"/usr/share/x.txt");
	EXPECT_EQ((Path(L"data") + Path(L"x.txt")).getPathName(), L"data/x.txt");
	EXPECT_TRUE((Path(L"data") + Path(L"x.txt")).isRelative());

	// An empty base leaves a relative path relative.
	Path joined = Path(L"") + Path(L"a/b");
	// Adding a separator after the empty base would give "/a/b" and turn the result absolute.
	EXPECT_TRUE(joined.isRelative());
	EXPECT_EQ(joined.getPathName(), L"a/b");
}

TEST(PathTest, CopiesAreValues)
{
	Path original(L"C:/Data/file.TXT");
	Path copy(original);
	Path assigned;
	// The target starts out absolute with the path name "/", so the assignment has to replace the
	// parsed parts as well as the text.
	assigned = original;
	for (const Path* path : { &copy, &assigned })
	{
		EXPECT_EQ(path->getText(), original.getText());
		EXPECT_EQ(path->getPathName(), L"c:/Data/file.TXT");
		EXPECT_EQ(path->getExtension(), L"txt");
		EXPECT_FALSE(path->isRelative());
	}
}
