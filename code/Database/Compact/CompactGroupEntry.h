#pragma once

#include <string>
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"
#include "Database/Compact/CompactInstanceEntry.h"

namespace korvane::db
{

//! One group of the compact index with its child groups and instances, in creation order.
class CompactGroupEntry : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	const std::wstring& getName() const { return m_name; }

	void setName(const std::wstring& name) { m_name = name; }

	RefArray<CompactGroupEntry>& getChildGroups() { return m_childGroups; }

	RefArray<CompactInstanceEntry>& getChildInstances() { return m_childInstances; }

	bool serialize(ISerializer& serializer) override;

private:
	std::wstring m_name;
	RefArray<CompactGroupEntry> m_childGroups;
	RefArray<CompactInstanceEntry> m_childInstances;
};

}
