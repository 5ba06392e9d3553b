#pragma once

#include <cstdint>
#include "Core/Serialization/CompositeMember.h"

namespace korvane
{

/*! A set of flags in one 32-bit variable, stored as one boolean per named bit. The table ends
 * with an entry whose name is null:
 *
 *     const BitMaskMember::Bit c_maskBits[] = { { L"red", 1 }, { L"green", 2 }, { nullptr, 0 } };
 */
class BitMaskMember : public CompositeMember
{
public:
	struct Bit
	{
		const wchar_t* id;
		uint32_t mask;
	};

	BitMaskMember(const wchar_t* name, uint32_t& value, const Bit* bits);

	bool serialize(ISerializer& serializer) const override;

private:
	uint32_t* m_value;
	const Bit* m_bits;
};

}
