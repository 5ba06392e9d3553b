#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/LogCapture.h"
#include "Flash/MovieWarnings.h"

using namespace korvane;
using namespace korvane::flash;

// A movie's lines may carry text of its scripts (a missing export's name, up to a script's longest
// text): each is cut, so that neither the log nor the lines kept to tell repeats grow with it.
TEST(MovieWarningsTest, LongLinesAreCutBeforeTheyAreWrittenOrKept)
{
	korvane::test::LogCapture errors(log::error);
	korvane::test::LogCapture warnings(log::warning);
	size_t characters = 0;
	{
		MovieWarnings movie;
		for (int32_t i = 0; i < 1100; ++i)
		{
			movie.writeError(L"MovieClip.attachMovie, no such movie clip exported (" + std::to_wstring(i) + std::wstring(100000, L'x') + L")");
			// The same start and end with another middle reads as the same line.
			if (i == 0)
				movie.writeError(L"MovieClip.attachMovie, no such movie clip exported (0" + std::wstring(4096, L'x') + L")");
		}
	}
	const std::vector<std::wstring> written = errors.lines();
	ASSERT_EQ(MovieWarnings::MaxLines, written.size());
	for (const std::wstring& line : written)
	{
		EXPECT_EQ(MovieWarnings::MaxLineLength + MovieWarnings::CutMarker.size(), line.size());
		EXPECT_NE(std::wstring::npos, line.find(MovieWarnings::CutMarker));
		EXPECT_EQ(L')', line.back());
		characters += line.size();
	}
	EXPECT_LT(characters, size_t(2) << 20);
	EXPECT_EQ(written[0].substr(0, 53), L"MovieClip.attachMovie, no such movie clip exported (0");
	EXPECT_EQ(written[1].substr(0, 53), L"MovieClip.attachMovie, no such movie clip exported (1");
	EXPECT_EQ(warnings.lines(), (std::vector<std::wstring>{ L"Warnings of this movie beyond 1024 different lines are not written",
		L"Warnings of this movie repeated; 77 lines not written" }));
}
