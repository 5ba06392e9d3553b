/*
 * Adapts a RefArray to the array interface, passing each slot as an object reference. Reading
 * empties the array in reserve and then appends one element per read call, so reserve has to come
 * first.
 */
#pragma once

#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/ObjectRefMember.h"

namespace korvane
{

//! An array of object references, each stored as the object reference "item".
template <typename T>
class RefArrayMember : public ArrayMember
{
public:
	RefArrayMember(const wchar_t* name, RefArray<T>& value) : ArrayMember(name), m_value(&value) {}

	const TypeInfo* getElementType() const override { return &T::getClassTypeInfo(); }

	void reserve(uint32_t count) const override
	{
		m_value->clear();
		m_value->reserve(count);
	}

	uint32_t size() const override { return m_value->size(); }

	bool read(ISerializer& serializer) const override
	{
		Ref<T> item;
		if (!(serializer >> ObjectRefMember<T>(L"item", item)))
			return false;
		// Reached for a null reference too, which keeps its slot, so later elements hold their
		// indices; a failed read appends nothing.
		m_value->push_back(item);
		return true;
	}

	bool write(ISerializer& serializer, uint32_t index) const override
	{
		Ref<T> item = (*m_value)[index];
		return serializer >> ObjectRefMember<T>(L"item", item);
	}

	//! An empty slot means nothing here: not supported.
	bool insert() const override { return false; }

private:
	RefArray<T>* m_value;
};

}
