#pragma once

#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Settings/IPropertyValue.h"

namespace korvane
{

/*! The data of one kind of settings value (Derived, which carries the type record), stored as
 * the member "value" of kind ValueMember. Derived may hide defaultValue when its default
 * instance holds something else than T().
 */
template <typename Derived, typename T, typename ValueMember = Member<T>>
class TypedPropertyValue : public IPropertyValue
{
public:
	using ValueType = T;

	static T defaultValue() { return T(); }

	//! The data of a value of this kind; the default for null or a value of another kind.
	static T get(const IPropertyValue* value)
	{
		const Derived* property = checkedCast<Derived>(value);
		return property ? property->m_value : Derived::defaultValue();
	}

	/*! Settings files are edited by hand: when reading, a value that was left out or cannot be
	 * read takes the default instead of failing the whole file (the reader stays in place for
	 * the members after it).
	 */
	bool serialize(ISerializer& serializer) override
	{
		if (serializer >> ValueMember(L"value", m_value))
			return true;
		if (serializer.getDirection() != Direction::Read)
			return false;
		m_value = Derived::defaultValue();
		return true;
	}

protected:
	explicit TypedPropertyValue(const T& value) : m_value(value) {}

private:
	T m_value;
};

}
