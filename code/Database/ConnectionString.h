#pragma once

#include <map>
#include <string>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::db
{

/*! Key-and-value text that chooses and configures a database provider:
 * "provider=korvane.db.CompactDatabase;fileName=Content.compact". Pairs are separated by ";"
 * or ","; keys are compared without letter case and the first occurrence of a key wins.
 */
class ConnectionString : public Object
{
	KORVANE_RTTI_CLASS;

public:
	ConnectionString(const std::wstring& connectionString);

	//! The value of the key; empty when absent.
	std::wstring get(const std::wstring& key) const;

	bool have(const std::wstring& key) const;

	//! True for "true" or "yes" in any letter case, else for a decimal number above 0.
	static bool parseBoolean(const std::wstring& value);

private:
	std::map<std::wstring, std::wstring> m_values;
};

}
