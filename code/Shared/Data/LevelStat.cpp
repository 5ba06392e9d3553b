/*
 * Streams one level's two counts; the pixels are not tried when the flowers fail.
 */
#include "Core/Serialization/ISerializer.h"
#include "Shared/Data/LevelStat.h"

namespace game
{

using namespace korvane;

bool LevelStat::serialize(ISerializer& s)
{
	if (!(s >> Member<int32_t>(L"Flowers", m_flowers)))
		return false;
	return s >> Member<int32_t>(L"Pixels", m_pixels);
}

}
