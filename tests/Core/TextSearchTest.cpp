#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include "Core/Misc/String.h"
#include "Core/Misc/TextSearch.h"
#include "Common/TwoLetterTexts.h"

using namespace korvane;
using korvane::core::TextSearch;

namespace
{

//! Every position from which a search starts, one beyond the text's end included, searched both ways.
void expectAsTheLibraryFinds(std::wstring_view text, std::wstring_view pattern)
{
	const TextSearch search(pattern);
	for (size_t from = 0; from <= text.size() + 1; ++from)
		ASSERT_EQ(text.find(pattern, from), search.find(text, from))
			<< core::wideToNarrow(std::wstring(text)) << " / " << core::wideToNarrow(std::wstring(pattern)) << " from " << from;
}

}

TEST(TextSearchTest, FindsWhatTheLibrarysSearchFinds)
{
	struct Case
	{
		const wchar_t* text;
		const wchar_t* pattern;
	};
	const Case cases[] = {
		{ L"", L"" },
		{ L"abc", L"" },
		{ L"", L"a" },
		{ L"ab", L"abc" },
		{ L"abc", L"abc" },
		{ L"aaaaa", L"aa" },
		{ L"abababab", L"abab" },
		{ L"aabaabaaab", L"aaab" },
		{ L"abcabcabd", L"abcabd" },
		{ L"xyz", L"z" },
		{ L"xyz", L"q" },
		// Surrogate pairs are two code units each: either half is found alone.
		{ L"a\xd83d\xde00" L"b\xd83d\xde01", L"\xd83d" },
		{ L"a\xd83d\xde00" L"b\xd83d\xde01", L"\xde00" L"b" },
		{ L"a\xd83d\xde00" L"b\xd83d\xde01", L"\xd83d\xde01" },
	};
	for (const Case& c : cases)
		expectAsTheLibraryFinds(c.text, c.pattern);
}

TEST(TextSearchTest, FindsWhatTheLibrarysSearchFindsInEveryShortText)
{
	// Texts of up to 9 and patterns of up to 4 code units over two letters: every overlap and
	// near miss a border table must handle.
	korvane::test::forEachTwoLetterText(1, 4, [](const std::wstring& pattern) {
		korvane::test::forEachTwoLetterText(0, 9, [&pattern](const std::wstring& text) { expectAsTheLibraryFinds(text, pattern); });
	});
}

TEST(TextSearchTest, FindsALongPatternThatAlmostMatchesAllAlong)
{
	// "aaa…ab" in "aaa…a" has no match; with a "b" at the end of the text it has one.
	std::wstring text(4096, L'a');
	const std::wstring pattern = std::wstring(1024, L'a') + L'b';
	const TextSearch search(pattern);
	EXPECT_EQ(TextSearch::npos, search.find(text));
	text += L'b';
	EXPECT_EQ(text.size() - pattern.size(), search.find(text));
	EXPECT_EQ(text.size() - pattern.size(), search.find(text, 1000));
	EXPECT_EQ(TextSearch::npos, search.find(text, text.size() - pattern.size() + 1));
}
