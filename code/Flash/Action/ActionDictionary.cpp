#include "Flash/Action/ActionDictionary.h"

#include <cstring>

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.ActionDictionary", ActionDictionary, Object)

ActionDictionary::ActionDictionary(const uint8_t* data, uint32_t size, Object* codeOwner)
:	m_codeOwner(codeOwner)
{
	if (!data || size < 2)
		return;
	const uint32_t count = uint32_t(data[0]) | (uint32_t(data[1]) << 8);
	uint32_t position = 2;
	for (uint32_t i = 0; i < count && position < size; ++i)
	{
		const void* zero = std::memchr(data + position, 0, size - position);
		if (!zero)
			break;
		m_table.push_back(reinterpret_cast<const char*>(data + position));
		position = uint32_t(static_cast<const uint8_t*>(zero) - data) + 1;
	}
}

}
