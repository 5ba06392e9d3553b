#pragma once

#include "Core/Ref.h"
#include "Core/Serialization/CompositeMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane
{

template <typename T = void> class ObjectRefMember;

/*! What the serializers' object-reference operator takes: a name, the place of an object
 * pointer (written from, or filled with the object read, null included) and the type the
 * object must have (null: any serializable type).
 */
template <>
class ObjectRefMember<void>
{
public:
	ObjectRefMember(const wchar_t* name, Object*& object, const TypeInfo* type)
	:	m_name(name)
	,	m_object(&object)
	,	m_type(type)
	{
	}

	virtual ~ObjectRefMember() = default;

	virtual const TypeInfo* getType() const { return m_type; }

	const wchar_t* getName() const { return m_name; }

	Object*& operator*() const { return *m_object; }

private:
	const wchar_t* m_name;
	Object** m_object;
	const TypeInfo* m_type;
};

/*! A reference held in a Ref<T>: the object is written once per stream with its type and
 * referred to by number afterwards; reading accepts only objects of class T (or null).
 */
template <typename T>
class ObjectRefMember : public CompositeMember
{
public:
	ObjectRefMember(const wchar_t* name, Ref<T>& object) : CompositeMember(name, false), m_ref(&object) {}

	bool serialize(ISerializer& serializer) const override
	{
		Object* object = m_ref->ptr();
		if (!(serializer >> ObjectRefMember<>(getName(), object, &T::getClassTypeInfo())))
			return false;
		if (serializer.getDirection() == Direction::Read)
		{
			T* typed = checkedCast<T>(object);
			if (object && !typed)
				return false;
			*m_ref = typed;
		}
		return true;
	}

private:
	Ref<T>* m_ref;
};

}
