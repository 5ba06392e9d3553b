#include "Core/Serialization/MapMember.h"
#include "Core/Settings/PropertyGroup.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.PropertyGroup", 0, PropertyGroup, IPropertyValue)

Ref<IPropertyValue> PropertyGroup::getProperty(const std::wstring& name) const
{
	const auto it = m_value.find(name);
	return it != m_value.end() ? it->second : nullptr;
}

void PropertyGroup::setProperty(const std::wstring& name, IPropertyValue* value)
{
	if (value)
		m_value[name] = value;
	else
		m_value.erase(name);
}

bool PropertyGroup::serialize(ISerializer& serializer)
{
	if (!(serializer >> MapMember<std::wstring, Ref<IPropertyValue>>(L"value", m_value)))
		return false;

	// A stored entry without a value (an empty "second" in a hand-edited file) is no entry:
	// a name is either absent or holds a value.
	if (serializer.getDirection() == Direction::Read)
		std::erase_if(m_value, [](const ValueMap::value_type& entry) { return !entry.second; });

	return true;
}

}
