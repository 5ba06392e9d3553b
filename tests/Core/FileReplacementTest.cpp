#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

#include "Core/FileSystemTestSupport.h"
#include "Core/Io/FileReplacement.h"

using namespace korvane;
using korvane::test::readFile;
using korvane::test::TempFolder;
using korvane::test::writeFile;

namespace
{

class FileReplacementTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(folder.valid());
		writeFile(folder.native("shared"), "shared");
	}

	//! Only the names given, nothing else (no new file left behind).
	void expectEntries(std::set<std::string> names)
	{
		std::set<std::string> found;
		for (const auto& entry : std::filesystem::directory_iterator(folder.native()))
			found.insert(entry.path().filename().string());
		EXPECT_EQ(names, found);
	}

	TempFolder folder;
};

// Neither a link at the target nor one planted at the new file's name is written through: the
// link's destination keeps its bytes and the target becomes a file of its own.
TEST_F(FileReplacementTest, LinksAreReplacedNeverWrittenThrough)
{
	struct Case
	{
		const char* what;
		const char* linkName;
		const char* destination;
	};
	const Case cases[] = {
		{ "target linked to another file", "target", "shared" },
		{ "new file's name linked to another file", "target.new", "shared" },
		{ "new file's name linked to nothing", "target.new", "planted" },
		{ "target linked to nothing", "target", "planted" },
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.what);
		std::filesystem::remove(folder.native("target"));
		std::filesystem::remove(folder.native("target.new"));
		std::filesystem::create_symlink(folder.native(c.destination), folder.native(c.linkName));

		ASSERT_TRUE(replaceFile(folder.native("target"), "written", 7));
		EXPECT_EQ("written", readFile(folder.native("target")));
		EXPECT_FALSE(std::filesystem::is_symlink(folder.native("target")));
		EXPECT_EQ("shared", readFile(folder.native("shared")));
		EXPECT_FALSE(std::filesystem::exists(folder.native("planted")));
		expectEntries({ "shared", "target" });
	}
}

TEST_F(FileReplacementTest, StaleNewFileIsReplacedAndAFailedWriteKeepsTheTarget)
{
	writeFile(folder.native("target"), "old");
	writeFile(folder.native("target.new"), "left by a process that died writing it, and longer");
	ASSERT_TRUE(replaceFile(folder.native("target"), "new", 3));
	EXPECT_EQ("new", readFile(folder.native("target")));
	expectEntries({ "shared", "target" });

	// Dropped before commit: the target stays, the new file goes.
	{
		FileReplacement replacement(folder.native("target"), folder.native(".pending"));
		ASSERT_TRUE(replacement.valid());
		EXPECT_TRUE(replacement.write("other", 5));
	}
	EXPECT_EQ("new", readFile(folder.native("target")));
	expectEntries({ "shared", "target" });

	// A folder in the new file's place cannot be removed: nothing is written.
	std::filesystem::create_directory(folder.native("target.new"));
	EXPECT_FALSE(replaceFile(folder.native("target"), "lost", 4));
	EXPECT_EQ("new", readFile(folder.native("target")));
	std::filesystem::remove(folder.native("target.new"));

	// A folder in the target's place: the rename fails and the new file goes.
	std::filesystem::create_directory(folder.native("folder"));
	EXPECT_FALSE(replaceFile(folder.native("folder"), "lost", 4));
	EXPECT_TRUE(std::filesystem::is_directory(folder.native("folder")));
	expectEntries({ "shared", "target", "folder" });
}

TEST_F(FileReplacementTest, NewFileReplacesWhateverIsAtItsName)
{
	std::filesystem::create_symlink(folder.native("shared"), folder.native("log"));
	const int handle = createNewFile(folder.native("log"));
	ASSERT_GE(handle, 0);
	EXPECT_EQ(3, ::write(handle, "log", 3));
	::close(handle);
	EXPECT_EQ("log", readFile(folder.native("log")));
	EXPECT_EQ("shared", readFile(folder.native("shared")));

	std::filesystem::create_directory(folder.native("folder"));
	EXPECT_LT(createNewFile(folder.native("folder")), 0);
}

}
