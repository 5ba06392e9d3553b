/*
 * Parses the text once, at construction, into a map of lower-case keys; lookups lower the key they
 * are given in the same way.
 */
#include <vector>
#include "Core/Misc/String.h"
#include "Database/ConnectionString.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.ConnectionString", ConnectionString, Object)

ConnectionString::ConnectionString(const std::wstring& connectionString)
{
	std::vector<std::wstring> pairs;
	split(connectionString, L";,", pairs);
	for (const std::wstring& pair : pairs)
	{
		// Only the first "=" divides the pair, so "a=b=c" gives key "a" and value "b=c". Text
		// without one is skipped.
		const size_t separator = pair.find(L'=');
		if (separator == std::wstring::npos)
			continue;
		const std::wstring key = core::toLower(trim(pair.substr(0, separator)));
		// emplace leaves a key that is already there untouched, so a later duplicate has no
		// effect.
		m_values.emplace(key, trim(pair.substr(separator + 1)));
	}
}

std::wstring ConnectionString::get(const std::wstring& key) const
{
	auto it = m_values.find(core::toLower(key));
	return it != m_values.end() ? it->second : std::wstring();
}

bool ConnectionString::have(const std::wstring& key) const
{
	return m_values.find(core::toLower(key)) != m_values.end();
}

bool ConnectionString::parseBoolean(const std::wstring& value)
{
	if (core::compareIgnoreCase(value, L"true") == 0 || core::compareIgnoreCase(value, L"yes") == 0)
		return true;
	return core::parseInt32(value, 0) > 0;
}

}
