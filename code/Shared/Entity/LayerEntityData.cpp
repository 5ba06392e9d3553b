/*
 * Serializes the group's description and then the enabled flag, stopping before the flag when the
 * group's part fails.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Shared/Entity/LayerEntityData.h"

namespace game
{

using namespace korvane;

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"game.LayerEntityData", 0, LayerEntityData, world::GroupEntityData)

bool LayerEntityData::serialize(ISerializer& s)
{
	if (!world::GroupEntityData::serialize(s))
		return false;
	return s >> Member<bool>(L"enabled", m_enabled);
}

}
