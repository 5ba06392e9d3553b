/*
 * Checks how a Format finds the text of an id and fills in its numbered placeholders. Texts come
 * from the process-wide I18N dictionary, which define adds to and which keeps its entries from
 * test to test. Each test therefore uses ids of its own, and has to define an id before
 * constructing the Format that uses it.
 */
#include <gtest/gtest.h>

#include <string>

#include "I18n/Dictionary.h"
#include "I18n/Format.h"
#include "I18n/I18N.h"

using namespace korvane;
using namespace korvane::i18n;

namespace
{

//! Puts one text under an id of its own into the process-wide dictionary.
void define(const std::wstring& id, const std::wstring& text)
{
	Ref<Dictionary> dictionary = new Dictionary();
	dictionary->set(id, text);
	// merge adds only ids that are not there yet, so the first text defined for an id stays.
	I18N::getInstance().merge(dictionary);
}

}

TEST(I18nFormatTest, MissingIdStandsForItself)
{
	EXPECT_EQ(Format(L"FORMAT_HELLO").getText(), L"FORMAT_HELLO");
	EXPECT_EQ(Format(L"").getText(), L"");
}

TEST(I18nFormatTest, TextOfTheIdTakesTheArgument)
{
	define(L"FORMAT_GREET", L"Hello {0}!");
	EXPECT_EQ(Format(L"FORMAT_GREET", L"World").getText(), L"Hello World!");
	// A placeholder without an argument is replaced by nothing.
	EXPECT_EQ(Format(L"FORMAT_GREET").getText(), L"Hello !");
}

TEST(I18nFormatTest, ArgumentsRenderByKind)
{
	define(L"FORMAT_KINDS", L"{0}|{1}|{2}|{3}");
	struct Case
	{
		FormatArgument a0, a1, a2, a3;
		const wchar_t* expected;
	};
	// Floating values are rounded to six decimals and lose trailing zeros and a bare point: 2.0
	// gives "2", and 1e-7 gives "0", not an exponent. A null string and a default argument give no
	// text.
	const Case cases[] = {
		{ 42, 1.5f, 0.25, L'A', L"42|1.5|0.25|A" },
		{ 2.0f, -7, 1.0 / 3.0, static_cast<const wchar_t*>(nullptr), L"2|-7|0.333333|" },
		{ 0.1234565f, 1e-7, L"text", FormatArgument(), L"0.123457|0|text|" },
		{ wchar_t(0x4E2D), -0.5f, 100.0, L"", L"\u4E2D|-0.5|100|" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(Format(L"FORMAT_KINDS", c.a0, c.a1, c.a2, c.a3).getText(), c.expected);
}

TEST(I18nFormatTest, PlaceholdersAreReadAsNumbers)
{
	struct Case
	{
		const wchar_t* id;
		const wchar_t* text;
		const wchar_t* expected;
	};
	// Leading blanks are skipped, reading stops at the first character that is no digit, and no
	// digits at all count as 0, so {x} takes the first argument. A number without an argument,
	// negative ones included, gives nothing; a brace without its partner stays as it is.
	const Case cases[] = {
		{ L"FORMAT_TWICE", L"{0}{0}", L"AA" },
		{ L"FORMAT_FIVE", L"{5}", L"" },
		{ L"FORMAT_NINE", L"a{9}b", L"ab" },
		{ L"FORMAT_LETTER", L"<{x}>", L"<A>" },
		{ L"FORMAT_EMPTY", L"<{}>", L"<A>" },
		{ L"FORMAT_BLANK", L"<{ 1}>", L"<B>" },
		{ L"FORMAT_TRAILING", L"<{1st}>", L"<B>" },
		{ L"FORMAT_NEGATIVE", L"<{-1}>", L"<>" },
		{ L"FORMAT_UNCLOSED", L"{1} and {0", L"B and {0" },
		{ L"FORMAT_CLOSE_FIRST", L"} {1}", L"} B" },
	};
	for (const Case& c : cases)
	{
		define(c.id, c.text);
		EXPECT_EQ(Format(c.id, L'A', L'B').getText(), c.expected) << c.text;
	}
}

TEST(I18nFormatTest, PlaceholdersBroughtInByArgumentsAreReplacedToo)
{
	define(L"FORMAT_NESTED", L"[{0}]");
	// The text after a replacement is searched again: "[{0}]" becomes "[{1}{2}]" and then "[x3]".
	EXPECT_EQ(Format(L"FORMAT_NESTED", L"{1}{2}", L"x", 3).getText(), L"[x3]");
}

TEST(I18nFormatTest, ArgumentHoldingItsOwnPlaceholderEnds)
{
	define(L"FORMAT_SELF", L"<{0}>");
	// Replacing {0} by itself changes nothing and would go on forever without a limit; the
	// placeholder is still there at the end.
	EXPECT_EQ(Format(L"FORMAT_SELF", L"{0}").getText(), L"<{0}>");

	// Each round doubles the placeholders; the count of replacements bounds the text.
	const std::wstring text = Format(L"FORMAT_SELF", L"{0}{0}").getText();
	// One replacement puts six characters in place of three. The limit allows six for each of
	// them, plus the two angle brackets and one more argument.
	EXPECT_LE(text.size(), size_t(2 + 6 * Format::MaxReplacements + 6));
}

TEST(I18nFormatTest, TextIsFixedAtConstruction)
{
	define(L"FORMAT_FIXED", L"v{0}");
	Format format(L"FORMAT_FIXED", 1);
	define(L"FORMAT_FIXED", L"changed");
	EXPECT_EQ(format.getText(), L"v1");
}
