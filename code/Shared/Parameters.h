#pragma once

#include <cstdint>
#include <map>
#include <string>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace game
{

//! Named integers shared by the level scripts, the game state and the movies.
class Parameters : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	//! 0 for a name never set.
	int32_t get(const std::wstring& name) const
	{
		auto it = m_values.find(name);
		return it != m_values.end() ? it->second : 0;
	}

	void set(const std::wstring& name, int32_t value) { m_values[name] = value; }

	const std::map<std::wstring, int32_t>& getValues() const { return m_values; }

private:
	std::map<std::wstring, int32_t> m_values;
};

}
