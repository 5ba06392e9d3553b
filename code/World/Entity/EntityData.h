#pragma once

#include <string>
#include "Core/Serialization/ISerializable.h"

namespace korvane::world
{

//! The stored recipe of one entity; the built entity is registered under its name.
class EntityData : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const std::wstring& getName() const { return m_name; }

	void setName(const std::wstring& name) { m_name = name; }

private:
	std::wstring m_name;
};

}
