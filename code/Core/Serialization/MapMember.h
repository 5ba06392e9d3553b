#pragma once

#include <iterator>
#include <map>
#include <utility>
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/PairMember.h"

namespace korvane
{

/*! An ordered map stored as an array of pairs "item" ("first" the key, "second" the value),
 * in key order. Reading replaces an entry whose key was read before.
 */
template <
	typename K,
	typename V,
	typename MemberK = typename MemberOf<K>::Type,
	typename MemberV = typename MemberOf<V>::Type
>
class MapMember : public ArrayMember
{
public:
	using ItemMember = PairMember<K, V, MemberK, MemberV>;

	MapMember(const wchar_t* name, std::map<K, V>& value) : ArrayMember(name), m_value(&value) {}

	void reserve(uint32_t count) const override { m_value->clear(); }

	uint32_t size() const override { return uint32_t(m_value->size()); }

	bool read(ISerializer& serializer) const override
	{
		std::pair<K, V> item{};
		if (!(serializer >> ItemMember(L"item", item)))
			return false;
		(*m_value)[std::move(item.first)] = std::move(item.second);
		return true;
	}

	bool write(ISerializer& serializer, uint32_t index) const override
	{
		// Indices come in order: step on from the last entry instead of walking from the start.
		if (!m_cursorValid || index != m_cursorIndex + 1)
			m_cursor = std::next(m_value->begin(), index);
		else
			++m_cursor;
		m_cursorIndex = index;
		m_cursorValid = true;

		std::pair<K, V> item(m_cursor->first, m_cursor->second);
		return serializer >> ItemMember(L"item", item);
	}

	bool insert() const override
	{
		m_value->insert(std::pair<K, V>(K{}, V{}));
		return true;
	}

private:
	std::map<K, V>* m_value;
	mutable typename std::map<K, V>::iterator m_cursor;
	mutable uint32_t m_cursorIndex = 0;
	mutable bool m_cursorValid = false;
};

}
