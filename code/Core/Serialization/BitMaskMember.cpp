/*
 * Walks the bit table and passes one boolean per entry, stopping at the first failure.
 */
#include "Core/Serialization/BitMaskMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane
{

BitMaskMember::BitMaskMember(const wchar_t* name, uint32_t& value, const Bit* bits)
:	CompositeMember(name, true)
,	m_value(&value)
,	m_bits(bits)
{
}

bool BitMaskMember::serialize(ISerializer& serializer) const
{
	// The loop only ever sets bits, so old ones must be cleared before it.
	if (serializer.getDirection() == Direction::Read)
		*m_value = 0;

	for (const Bit* bit = m_bits; bit->id; ++bit)
	{
		bool flag = (*m_value & bit->mask) != 0;
		if (!(serializer >> Member<bool>(bit->id, flag)))
			return false;
		if (flag)
			*m_value |= bit->mask;
	}
	return true;
}

}
