#pragma once

#include <string>
#include <vector>
#include "Core/Guid.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::script
{

//! A stored script: its Lua source and the scripts it depends on (kept, not loaded).
class Script : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	Script() = default;

	Script(const std::wstring& text, const std::vector<Guid>& dependencies = {});

	const std::wstring& getText() const { return m_text; }

	const std::vector<Guid>& getDependencies() const { return m_dependencies; }

	bool serialize(ISerializer& serializer) override;

private:
	std::vector<Guid> m_dependencies;
	std::wstring m_text;
};

}
