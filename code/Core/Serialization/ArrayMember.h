#pragma once

#include <cstdint>

namespace korvane
{

class ISerializer;
class TypeInfo;

/*! A sequence of elements, each passed as a member named "item". The serializer drives it:
 * writing takes size() and serializes every index; reading calls reserve once and then
 * serialize once per element, each call reading and appending one element.
 */
class ArrayMember
{
public:
	explicit ArrayMember(const wchar_t* name) : m_name(name) {}

	virtual ~ArrayMember() = default;

	//! The record of the elements' class for arrays of objects, else null.
	virtual const TypeInfo* getElementType() const { return nullptr; }

	//! Empties the container and makes room for `count` elements.
	virtual void reserve(uint32_t count) const = 0;

	virtual uint32_t size() const = 0;

	//! Reads one element and appends it.
	virtual bool read(ISerializer& serializer) const = 0;

	virtual bool write(ISerializer& serializer, uint32_t index) const = 0;

	//! Appends one default element.
	virtual bool insert() const = 0;

	//! read when the serializer reads, else write of element `index`.
	virtual bool serialize(ISerializer& serializer, uint32_t index) const;

	const wchar_t* getName() const { return m_name; }

private:
	const wchar_t* m_name;
};

}
