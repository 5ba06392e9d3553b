/*
 * Adapts a standard vector to the array interface, one "item" per element. Reading clears the
 * vector in reserve, then each read call appends an element, so the order of the data becomes the
 * order of the vector.
 */
#pragma once

#include <type_traits>
#include <vector>
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane
{

//! A standard vector whose elements are stored as value members "item" of kind ValueMember.
template <typename T, typename ValueMember = Member<T>>
class VectorMember : public ArrayMember
{
public:
	VectorMember(const wchar_t* name, std::vector<T>& value) : ArrayMember(name), m_value(&value) {}

	void reserve(uint32_t count) const override
	{
		m_value->clear();
		m_value->reserve(count);
	}

	uint32_t size() const override { return uint32_t(m_value->size()); }

	bool read(ISerializer& serializer) const override
	{
		// Value-initialized, so a number starts at 0; it joins the vector only after a successful
		// read.
		T item{};
		if (!(serializer >> ValueMember(L"item", item)))
			return false;
		m_value->push_back(std::move(item));
		return true;
	}

	bool write(ISerializer& serializer, uint32_t index) const override
	{
		// std::vector<bool> packs its elements and cannot give the bool& a member needs, so a copy
		// is passed.
		if constexpr (std::is_same_v<T, bool>)
		{
			bool item = (*m_value)[index];
			return serializer >> ValueMember(L"item", item);
		}
		else
			return serializer >> ValueMember(L"item", (*m_value)[index]);
	}

	bool insert() const override
	{
		m_value->push_back(T{});
		return true;
	}

private:
	std::vector<T>* m_value;
};

}
