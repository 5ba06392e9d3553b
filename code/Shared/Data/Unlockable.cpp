/*
 * Serializes the name, then the flower total, and stops if the name fails.
 */
#include "Core/Serialization/ISerializer.h"
#include "Shared/Data/Unlockable.h"

namespace game
{

using namespace korvane;

bool Unlockable::serialize(ISerializer& s)
{
	if (!(s >> Member<std::wstring>(L"Name", m_name)))
		return false;
	return s >> Member<int32_t>(L"Flowers", m_flowers);
}

}
