#pragma once

#include "Core/Memory/AlignedArray.h"
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ValueObjectMember.h"

namespace korvane
{

/*! An aligned array whose elements are stored as the member "item" of kind ItemMember; by
 * default each element is a compound member made of its own serialize.
 */
template <typename T, typename ItemMember = ValueObjectMember<T>>
class AlignedArrayMember : public ArrayMember
{
public:
	AlignedArrayMember(const wchar_t* name, AlignedArray<T>& value) : ArrayMember(name), m_value(&value) {}

	void reserve(uint32_t count) const override
	{
		m_value->resize(0);
		m_value->reserve(count);
	}

	uint32_t size() const override { return m_value->size(); }

	bool read(ISerializer& serializer) const override
	{
		T item{};
		if (!(serializer >> ItemMember(L"item", item)))
			return false;
		m_value->push_back(item);
		return true;
	}

	bool write(ISerializer& serializer, uint32_t index) const override
	{
		return serializer >> ItemMember(L"item", (*m_value)[index]);
	}

	bool insert() const override
	{
		m_value->push_back(T{});
		return true;
	}

private:
	AlignedArray<T>* m_value;
};

}
