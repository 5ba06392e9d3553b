/*
 * Keeps pointers to type records in one growing array ordered by name, so that insertion pays for
 * the order with a shift and lookup can halve its range. The array is allocated by the first
 * insertion, and each insertion leaves a free slot behind it for the next one.
 */
#include <algorithm>
#include "Core/Assert.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Rtti/TypeRegistry.h"

namespace korvane
{

void TypeRegistry::insert(const TypeInfo* type)
{
	if (!m_types)
	{
		m_types = new const TypeInfo*[GrowStep];
		m_capacity = GrowStep;
		m_count = 0;
	}

	const std::wstring_view name = type->getName();
	uint32_t index = 0;
	while (index < m_count && std::wstring_view(m_types[index]->getName()) <= name)
		++index;

	for (uint32_t i = m_count; i > index; --i)
		m_types[i] = m_types[i - 1];
	m_types[index] = type;
	++m_count;

	// Growing comes after the insertion: the 1024th record fills the first block and triggers the
	// copy at once, so the shift above can write to index m_count without a check.
	if (m_count >= m_capacity)
	{
		const TypeInfo** types = new const TypeInfo*[m_capacity + GrowStep];
		std::copy(m_types, m_types + m_count, types);
		delete[] m_types;
		m_types = types;
		m_capacity += GrowStep;
	}
}

const TypeInfo* TypeRegistry::find(std::wstring_view name) const
{
	uint32_t low = 0;
	uint32_t high = m_count;
	while (low < high)
	{
		const uint32_t middle = (low + high) / 2;
		const int order = std::wstring_view(m_types[middle]->getName()).compare(name);
		if (order == 0)
			return m_types[middle];
		if (order > 0)
			high = middle;
		else
			low = middle + 1;
	}
	return nullptr;
}

void TypeRegistry::findAllOf(const TypeInfo& base, std::vector<const TypeInfo*>& outTypes) const
{
	for (uint32_t i = 0; i < m_count; ++i)
	{
		if (isTypeOf(*m_types[i], base))
			outTypes.push_back(m_types[i]);
	}
}

void TypeRegistry::clear()
{
	delete[] m_types;
	m_types = nullptr;
	m_count = 0;
	m_capacity = 0;
}

}
