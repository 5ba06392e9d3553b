#pragma once

#include <map>
#include <string>
#include "Core/Ref.h"
#include "Core/Settings/IPropertyValue.h"

namespace korvane
{

/*! Named values of the settings tree, kept in name order (compared by code unit), which is
 * also the order they are stored in. A value may be held by several groups at once.
 */
class PropertyGroup : public IPropertyValue
{
	KORVANE_RTTI_CLASS;

public:
	using ValueMap = std::map<std::wstring, Ref<IPropertyValue>>;

	//! The value stored under exactly this name, or null.
	Ref<IPropertyValue> getProperty(const std::wstring& name) const;

	//! Replaces what the name held; null removes the name.
	void setProperty(const std::wstring& name, IPropertyValue* value);

	const ValueMap& getValues() const { return m_value; }

	bool serialize(ISerializer& serializer) override;

private:
	ValueMap m_value;
};

}
