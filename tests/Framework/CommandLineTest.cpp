/*
 * Checks how command line text becomes start options and how a user name becomes part of a
 * settings file name. CommandLine splits the text into options with a one-letter key and plain
 * arguments, and StartOptions::read takes the start group, level and language from those options,
 * with defaults for what is absent or refused. The user name functions stand apart from this:
 * sanitizeUserName replaces characters one for one, and getUserSettingsPath inserts a name into a
 * path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/LogCapture.h"
#include "Framework/Launch/CommandLine.h"
#include "Framework/Launch/Launcher.h"
#include "Framework/Launch/StartOptions.h"

using namespace korvane;
using namespace palisar;

namespace
{

using Strings = std::vector<std::wstring>;

// Flattens the options into one string, so a single comparison covers their order, duplicates and
// empty values: "-l=1 -l=7 -g" gives "[l=1][l=7][g=]".
std::wstring optionsText(const CommandLine& commandLine)
{
	std::wstring text;
	// The first piece is made a std::wstring because adding a character to a plain literal would
	// move the pointer instead of appending.
	for (const CommandLine::Option& option : commandLine.getOptions())
		text += std::wstring(L"[") + option.key + L"=" + option.value + L"]";
	return text;
}

Strings plainArguments(const CommandLine& commandLine)
{
	Strings strings;
	// The count covers plain arguments only; options do not take up an index.
	for (size_t i = 0; i < commandLine.getCount(); ++i)
		strings.push_back(commandLine.getString(i));
	return strings;
}

}

TEST(CommandLineTest, SplitsAndParsesOptionsAndPlainArguments)
{
	struct Case
	{
		const wchar_t* text;
		const wchar_t* options;
		Strings plain;
	};
	// Runs of blanks and tabs count as one separator. The key is the single letter after the
	// minus, and the value is what follows the first equals sign: "-x=a=b" gives "a=b", while
	// "-sx" gives key s and drops the x.
	const Case cases[] = {
		{ L"", L"", {} },
		{ L"  \t ", L"", {} },
		{ L"-s", L"[s=]", {} },
		{ L"-sx", L"[s=]", {} },
		{ L"-n=de", L"[n=de]", {} },
		{ L"-n=", L"[n=]", {} },
		{ L"-x=a=b", L"[x=a=b]", {} },
		{ L"Game.config -g=3\t\t-l=2  other", L"[g=3][l=2]", { L"Game.config", L"other" } },
		// Quotes mean nothing: a quoted path with blanks becomes several pieces.
		{ L"\"My Game.config\"", L"", { L"\"My", L"Game.config\"" } },
		{ L"-l=1 -l=7 -g", L"[l=1][l=7][g=]", {} },
		// A lone minus names no key: it stays a plain argument.
		{ L"- -s", L"[s=]", { L"-" } },
	};
	for (const Case& c : cases)
	{
		const CommandLine commandLine(L"/opt/halvorn/Halvorn", c.text);
		SCOPED_TRACE(::testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
		EXPECT_EQ(L"/opt/halvorn/Halvorn", commandLine.getProgramPath());
		EXPECT_EQ(std::wstring(c.options), optionsText(commandLine));
		EXPECT_EQ(c.plain, plainArguments(commandLine));
	}
}

TEST(CommandLineTest, LookupTakesTheFirstOptionOrTheEmptyOne)
{
	const CommandLine commandLine(L"Halvorn", L"-l=1 -l=7 -s");
	EXPECT_TRUE(commandLine.have(L'l'));
	EXPECT_TRUE(commandLine.have(L's'));
	EXPECT_FALSE(commandLine.have(L'g'));
	EXPECT_EQ(L"1", commandLine.getOption(L'l').value);
	// A missing option comes back with key 0 and an empty value, so a caller may read the value
	// without asking have first.
	EXPECT_EQ(0, commandLine.getOption(L'g').key);
	EXPECT_EQ(L"", commandLine.getOption(L'g').value);
	// There are no plain arguments here, so index 0 is already past the end and yields an empty
	// string.
	EXPECT_EQ(L"", commandLine.getString(0));
}

TEST(StartOptionsTest, StartNumbersAndLanguage)
{
	struct Case
	{
		const wchar_t* text;
		int32_t group;
		int32_t level;
		const wchar_t* language;
		bool warned;
	};
	// Group and level count only as a pair; with one missing, both stay -1. Once both are present,
	// leading digits are used ("12abc" gives 12), and text without digits or a number too large
	// for the type gives 0, without a warning. Of repeated options the first wins.
	const Case cases[] = {
		{ L"", -1, -1, L"en", false },
		{ L"-g=3", -1, -1, L"en", false },
		{ L"-l=3", -1, -1, L"en", false },
		{ L"-g=3 -l=2", 3, 2, L"en", false },
		{ L"-g=x -l=2", 0, 2, L"en", false },
		{ L"-g=-4 -l=+5", -4, 5, L"en", false },
		{ L"-g=12abc -l=2", 12, 2, L"en", false },
		{ L"-g -l", 0, 0, L"en", false },
		{ L"-g=99999999999 -l=1", 0, 1, L"en", false },
		{ L"-l=1 -l=7 -g=2 -g=9", 2, 1, L"en", false },
		{ L"-n=de", -1, -1, L"de", false },
		{ L"-n=fra", -1, -1, L"fra", false },
		{ L"-n=se -n=fr", -1, -1, L"se", false },
		// Becomes part of a database path: only two or three lower-case letters pass.
		{ L"-n", -1, -1, L"en", true },
		{ L"-n=", -1, -1, L"en", true },
		{ L"-n=d", -1, -1, L"en", true },
		{ L"-n=DE", -1, -1, L"en", true },
		{ L"-n=deut", -1, -1, L"en", true },
		{ L"-n=../x", -1, -1, L"en", true },
		{ L"-n=d/", -1, -1, L"en", true },
		{ L"-n=e\u00e9", -1, -1, L"en", true },
	};
	for (const Case& c : cases)
	{
		// Only this label is narrowed to char, so the accented letter in the last row may print
		// wrongly while the text under test is unaffected.
		SCOPED_TRACE(::testing::Message() << std::string(c.text, c.text + std::wcslen(c.text)));
		korvane::test::LogCapture warnings(log::warning);
		// The command line is a temporary that ends with this statement, so the options must hold
		// their own copy of the language.
		const StartOptions options = StartOptions::read(CommandLine(L"Halvorn", c.text));
		EXPECT_EQ(c.group, options.startGroup);
		EXPECT_EQ(c.level, options.startLevel);
		EXPECT_EQ(std::wstring(c.language), options.language);
		EXPECT_EQ(c.warned ? 1u : 0u, warnings.lines().size());
	}
}

TEST(UserSettingsPathTest, UserNameGoesBeforeTheFileNamesExtension)
{
	struct Case
	{
		const wchar_t* shared;
		const wchar_t* user;
		const wchar_t* expected;
	};
	// The name goes before the last dot of the last path part, so "Game.tar.config" becomes
	// "Game.tar.u1.config". Both slash and backslash end a folder name, and without an extension
	// the name is appended.
	const Case cases[] = {
		{ L"Application.config", L"u1", L"Application.u1.config" },
		{ L"Game.config", L"u1", L"Game.u1.config" },
		{ L"Application.config", L"Unavailable", L"Application.Unavailable.config" },
		{ L"conf/Game.config", L"u1", L"conf/Game.u1.config" },
		{ L"/home/a.b/Game.config", L"u1", L"/home/a.b/Game.u1.config" },
		// A dot in a folder name is no extension.
		{ L"/home/a.b/Game", L"u1", L"/home/a.b/Game.u1" },
		{ L"my.dir\\Game", L"u1", L"my.dir\\Game.u1" },
		{ L"Game.tar.config", L"u1", L"Game.tar.u1.config" },
		{ L"Game", L"u1", L"Game.u1" },
	};
	for (const Case& c : cases)
		EXPECT_EQ(std::wstring(c.expected), getUserSettingsPath(c.shared, c.user)) << std::string(c.shared, c.shared + std::wcslen(c.shared));
}

TEST(UserSettingsPathTest, UserNameIsMadeAPlainFileName)
{
	struct Case
	{
		std::wstring user;
		std::wstring expected;
	};
	// Each replaced character becomes one underscore, so the length stays the same except for the
	// empty name, which becomes "Unavailable". A single dot is kept but each dot in a run is
	// replaced: "../../" turns into six underscores. Letters beyond ASCII and parentheses pass.
	const Case cases[] = {
		{ L"u1", L"u1" },
		{ L"john.doe", L"john.doe" },
		{ L"Zo\u00eb", L"Zo\u00eb" },
		{ L"", L"Unavailable" },
		{ L"../../etc/passwd", L"______etc_passwd" },
		{ L"..", L"__" },
		{ L"a...b", L"a___b" },
		{ L"C:\\Users\\x", L"C__Users_x" },
		{ L"$(HOME)", L"_(HOME)" },
		{ std::wstring(L"a\nb\x7F") + wchar_t(1), L"a_b__" },
		{ L"a*b?c\"d<e>f|g", L"a_b_c_d_e_f_g" },
	};
	for (const Case& c : cases)
	{
		const std::wstring name = sanitizeUserName(c.user);
		EXPECT_EQ(c.expected, name);
		// These two checks hold whatever the row expects, so a mistaken table entry cannot let a
		// parent folder step or a separator through.
		EXPECT_EQ(std::wstring::npos, name.find(L".."));
		EXPECT_EQ(std::wstring::npos, name.find_first_of(L"/\\"));
	}
}
