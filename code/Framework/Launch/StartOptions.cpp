/*
 * Turns the command line into start options, keeping the defaults for whatever is missing or
 * refused.
 */
#include "Framework/Launch/StartOptions.h"

#include "Core/Log/Log.h"
#include "Core/Misc/String.h"
#include "Framework/Launch/CommandLine.h"

using namespace korvane;

namespace palisar
{
namespace
{

int32_t readStartNumber(const std::wstring& text)
{
	// An unreadable value gives 0, which stays distinct from the -1 of a number not given.
	return core::parseInteger<int32_t>(text).value_or(0);
}

}

StartOptions StartOptions::read(const CommandLine& commandLine)
{
	StartOptions options;
	// One option without the other leaves both numbers at -1.
	if (commandLine.have(L'g') && commandLine.have(L'l'))
	{
		options.startGroup = readStartNumber(commandLine.getOption(L'g').value);
		options.startLevel = readStartNumber(commandLine.getOption(L'l').value);
	}
	if (commandLine.have(L'n'))
	{
		const std::wstring& language = commandLine.getOption(L'n').value;
		if (isLanguageCode(language))
			options.language = language;
		else
			log::warning << L"Language \"" << language << L"\" is no language code; using \"" << options.language << L"\"" << Endl;
	}
	return options;
}

bool StartOptions::isLanguageCode(const std::wstring& text)
{
	// "de" passes; "en-GB" fails here by its length, and "DE" below by its letters.
	if (text.size() < 2 || text.size() > 3)
		return false;
	for (wchar_t c : text)
	{
		if (c < L'a' || c > L'z')
			return false;
	}
	return true;
}

}
