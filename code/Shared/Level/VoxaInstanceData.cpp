/*
 * Serializes the settings of one block, with a time offset that only data of version 4 or later
 * holds.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Shared/Level/VoxaInstanceData.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.VoxaInstanceData", 4, VoxaInstanceData, ISerializable)

bool VoxaInstanceData::serialize(ISerializer& s)
{
	// For version 3 the test short-circuits, so m_timeOffset keeps its value, 0 in a new object.
	if (s.getVersion() >= 4 && !(s >> Member<float>(L"timeOffset", m_timeOffset)))
		return false;
	return s >> Member<bool>(L"switchable", m_switchable) && s >> Member<bool>(L"switchedOn", m_switchedOn);
}

}
