/*
 * Picks reading or writing by the serializer's direction; reading appends, so it has no use for
 * the index.
 */
#include "Core/Serialization/ArrayMember.h"
#include "Core/Serialization/ISerializer.h"

namespace korvane
{

bool ArrayMember::serialize(ISerializer& serializer, uint32_t index) const
{
	if (serializer.getDirection() == Direction::Read)
		return read(serializer);
	else
		return write(serializer, index);
}

}
