#pragma once

#include <string>
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane
{

//! Base of the enumerations, which serializers take apart from other composite members.
class EnumMemberBase : public CompositeMember
{
public:
	explicit EnumMemberBase(const wchar_t* name) : CompositeMember(name, false) {}
};

/*! An enumeration stored as the text of its key, so that stored data does not depend on the
 * values. The key table ends with an entry whose key is null:
 *
 *     const EnumMember<Mode>::Key c_modeKeys[] = { { L"Fill", Mode::Fill }, { L"Line", Mode::Line }, { nullptr } };
 *     serializer >> EnumMember<Mode>(L"mode", m_mode, c_modeKeys);
 */
template <typename T>
class EnumMember : public EnumMemberBase
{
public:
	struct Key
	{
		const wchar_t* id;
		T value;
	};

	EnumMember(const wchar_t* name, T& value, const Key* keys) : EnumMemberBase(name), m_value(&value), m_keys(keys) {}

	bool serialize(ISerializer& serializer) const override
	{
		if (serializer.getDirection() == Direction::Write)
		{
			for (const Key* key = m_keys; key->id; ++key)
			{
				if (key->value == *m_value)
				{
					std::wstring id = key->id;
					return serializer >> Member<std::wstring>(getName(), id);
				}
			}
			return false;
		}
		else
		{
			std::wstring id;
			if (!(serializer >> Member<std::wstring>(getName(), id)))
				return false;
			for (const Key* key = m_keys; key->id; ++key)
			{
				if (id == key->id)
				{
					*m_value = key->value;
					return true;
				}
			}
			return false;
		}
	}

private:
	T* m_value;
	const Key* m_keys;
};

}
