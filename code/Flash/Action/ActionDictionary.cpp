/*
 * Indexes a block of zero-terminated strings without copying them: the table points into the
 * caller's bytes, which must therefore outlive it.
 */
#include "Flash/Action/ActionDictionary.h"

#include <algorithm>
#include <cstring>
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/MemoryCharge.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionDictionary", ActionDictionary, Object)

ActionDictionary::ActionDictionary(const uint8_t* data, uint32_t size, Object* codeOwner)
:	m_codeOwner(codeOwner)
{
	if (!data || size < 2)
		return;
	const uint32_t count = uint32_t(data[0]) | (uint32_t(data[1]) << 8);
	// Each string takes at least its zero.
	m_table.reserve(std::min(count, size - 2));
	uint32_t position = 2;
	for (uint32_t i = 0; i < count && position < size; ++i)
	{
		// A last string without its zero is dropped, so the table may hold fewer entries than the
		// count declares.
		const void* zero = std::memchr(data + position, 0, size - position);
		if (!zero)
			break;
		m_table.push_back(reinterpret_cast<const char*>(data + position));
		position = uint32_t(static_cast<const uint8_t*>(zero) - data) + 1;
	}
	m_charge = ActionContext::chargeMemory(sizeof(ActionDictionary) + m_table.capacity() * sizeof(const char*));
}

// Needs no dictionary built: the declared count is capped as for the reserve, so size 6 with count
// 500 gives 4 pointers.
uint64_t ActionDictionary::bytesFor(const uint8_t* data, uint32_t size)
{
	const uint32_t count = data && size >= 2 ? std::min(uint32_t(data[0]) | (uint32_t(data[1]) << 8), size - 2) : 0;
	return sizeof(ActionDictionary) + uint64_t(count) * sizeof(const char*);
}

}
