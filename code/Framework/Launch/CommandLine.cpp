#include "Framework/Launch/CommandLine.h"

#include "Core/Misc/String.h"

namespace palisar
{
namespace
{

const CommandLine::Option EmptyOption;
const std::wstring EmptyString;

}

CommandLine::CommandLine(const std::vector<std::wstring>& arguments)
{
	parse(arguments);
}

CommandLine::CommandLine(const std::wstring& programPath, const std::wstring& text)
{
	std::vector<std::wstring> arguments{ programPath };
	korvane::split(text, L" \t", arguments);
	parse(arguments);
}

void CommandLine::parse(const std::vector<std::wstring>& arguments)
{
	if (arguments.empty())
		return;
	m_programPath = arguments.front();
	for (size_t i = 1; i < arguments.size(); ++i)
	{
		const std::wstring& argument = arguments[i];
		if (argument.size() >= 2 && argument[0] == L'-')
		{
			Option option;
			option.key = argument[1];
			if (argument.size() >= 3 && argument[2] == L'=')
				option.value = argument.substr(3);
			m_options.push_back(option);
		}
		else
			m_strings.push_back(argument);
	}
}

bool CommandLine::have(wchar_t key) const
{
	return getOption(key).key != 0;
}

const CommandLine::Option& CommandLine::getOption(wchar_t key) const
{
	for (const Option& option : m_options)
	{
		if (option.key == key)
			return option;
	}
	return EmptyOption;
}

const std::wstring& CommandLine::getString(size_t index) const
{
	return index < m_strings.size() ? m_strings[index] : EmptyString;
}

}
