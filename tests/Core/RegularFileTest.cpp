#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Core/FileSystemTestSupport.h"
#include "Core/Io/RegularFile.h"

using namespace korvane;
using korvane::test::NonFile;
using korvane::test::NonFiles;
using korvane::test::TempFolder;
using korvane::test::writeFile;

namespace
{

constexpr size_t Bound = 64;

std::string text(const std::vector<uint8_t>& bytes)
{
	return std::string(bytes.begin(), bytes.end());
}

}

TEST(RegularFileTest, RegularFilesUpToTheBoundAreReadWhole)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	const std::string full(Bound, 'x');
	writeFile(folder.native("full"), full);
	writeFile(folder.native("empty"), "");
	std::filesystem::create_symlink(folder.native("full"), folder.native("link"));

	std::vector<uint8_t> bytes{ 1, 2, 3 };
	EXPECT_EQ(RegularFileRead::Read, readRegularFile(folder.native("full"), Bound, bytes));
	EXPECT_EQ(full, text(bytes));
	EXPECT_EQ(RegularFileRead::Read, readRegularFile(folder.native("empty"), Bound, bytes));
	EXPECT_TRUE(bytes.empty());
	// A link to a regular file is that file.
	EXPECT_EQ(RegularFileRead::Read, readRegularFile(folder.native("link"), Bound, bytes));
	EXPECT_EQ(full, text(bytes));

	uint64_t size = 0;
	EXPECT_EQ(RegularFileRead::Read, examineRegularFile(folder.native("link"), Bound, size));
	EXPECT_EQ(uint64_t(Bound), size);

	EXPECT_EQ(RegularFileRead::Missing, readRegularFile(folder.native("missing"), Bound, bytes));
	EXPECT_EQ(RegularFileRead::Missing, readRegularFile(folder.native("full/below"), Bound, bytes));
	std::filesystem::create_symlink(folder.native("nowhere"), folder.native("dangling"));
	EXPECT_EQ(RegularFileRead::Missing, readRegularFile(folder.native("dangling"), Bound, bytes));
}

// Nothing but a regular file within the bound is read, and nothing else holds the reader: a pipe
// without a writer would block an ordinary open for ever, /dev/zero never ends.
TEST(RegularFileTest, WhatIsNoRegularFileOrPastTheBoundIsRefusedWithoutWaiting)
{
	TempFolder folder;
	ASSERT_TRUE(folder.valid());
	for (const auto& c : NonFiles)
	{
		SCOPED_TRACE(c.what);
		const std::string name = folder.native("planted");
		ASSERT_TRUE(korvane::test::plantNonFile(name, c.kind, Bound));
		const RegularFileRead expected = c.kind == NonFile::PastTheBound ? RegularFileRead::TooLarge : RegularFileRead::NotRegular;

		std::vector<uint8_t> bytes{ 1 };
		EXPECT_EQ(expected, readRegularFile(name, Bound, bytes));
		EXPECT_TRUE(bytes.empty());
		uint64_t size = 1;
		EXPECT_EQ(expected, examineRegularFile(name, Bound, size));
		EXPECT_EQ(0u, size);
		korvane::test::removeNonFile(name);
	}

	EXPECT_EQ(L"not a regular file", describeRefusal(RegularFileRead::NotRegular, Bound));
	EXPECT_EQ(L"larger than 64 bytes", describeRefusal(RegularFileRead::TooLarge, Bound));
}
