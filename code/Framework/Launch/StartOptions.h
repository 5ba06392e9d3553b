#pragma once

#include <cstdint>
#include <string>

namespace palisar
{

class CommandLine;

/*! What the entry hands the game's state factory: a start group and level (both -1 unless both
 * "-g" and "-l" are given) and the language of "-n" (default "en").
 */
struct StartOptions
{
	int32_t startGroup = -1;
	int32_t startLevel = -1;
	std::wstring language = L"en";

	/*! The first "-g" and "-l" are read as decimal integers (leading blanks, an optional sign,
	 * the digits up to the first other character); a value that does not begin with a number, or
	 * is out of range, reads 0. The language becomes part of a database path, so only two or
	 * three lower-case letters are taken; anything else keeps "en" with a warning.
	 */
	static StartOptions read(const CommandLine& commandLine);

	static bool isLanguageCode(const std::wstring& text);
};

}
