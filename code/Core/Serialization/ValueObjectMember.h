#pragma once

#include "Core/Serialization/CompositeMember.h"

namespace korvane
{

/*! A value held by its owner that serializes itself (anything with
 * `bool serialize(ISerializer&)`); no type and no version of its own travel with it.
 */
template <typename T>
class ValueObjectMember : public CompositeMember
{
public:
	ValueObjectMember(const wchar_t* name, T& value) : CompositeMember(name, true), m_value(&value) {}

	bool serialize(ISerializer& serializer) const override { return m_value->serialize(serializer); }

private:
	T* m_value;
};

}
