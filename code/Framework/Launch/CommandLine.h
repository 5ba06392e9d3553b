#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace palisar
{

/*! The program's command line: the program path, the options in command-line order (each a minus
 * sign and one key character, optionally "=" and a value; duplicates kept) and the plain
 * arguments. A plain value, owned by the entry function for the whole run.
 */
class CommandLine
{
public:
	struct Option
	{
		wchar_t key = 0;
		std::wstring value;
	};

	CommandLine() = default;

	/*! Argument 0 is the program path; "-x" and "-x=value" are options (so "-sx" is key s with an
	 * empty value), everything else is a plain argument. A lone "-" names no key and is kept as a
	 * plain argument.
	 */
	explicit CommandLine(const std::vector<std::wstring>& arguments);

	//! The program path, then the text split at every blank and tab; quotes have no meaning.
	CommandLine(const std::wstring& programPath, const std::wstring& text);

	const std::wstring& getProgramPath() const { return m_programPath; }

	bool have(wchar_t key) const;

	//! The first option with the key, else an option with key 0 and an empty value.
	const Option& getOption(wchar_t key) const;

	const std::vector<Option>& getOptions() const { return m_options; }

	size_t getCount() const { return m_strings.size(); }

	//! The plain argument at the index; empty past the last one.
	const std::wstring& getString(size_t index) const;

private:
	std::wstring m_programPath;
	std::vector<Option> m_options;
	std::vector<std::wstring> m_strings;

	void parse(const std::vector<std::wstring>& arguments);
};

}
