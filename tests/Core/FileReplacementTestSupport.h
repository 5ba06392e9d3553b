#pragma once

// What the tests of FileReplacement and of the store writer share: a folder of their own, and a
// disk that refuses to make chosen new files.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "Core/FileSystemTestSupport.h"

namespace korvane::test
{

/*! From now on, every new file whose path holds "/refused" cannot be made: the system answers
 * `error` as a read-only disk or a folder the player may not write does; 0 lets them be made again.
 */
void refuseNewFiles(int error);

//! A folder holding one file, "shared", that no write may touch.
class FileReplacementTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		ASSERT_TRUE(folder.valid());
		writeFile(folder.native("shared"), "shared");
	}

	void TearDown() override { refuseNewFiles(0); }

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

}
