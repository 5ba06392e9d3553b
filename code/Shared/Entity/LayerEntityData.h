#pragma once

#include "World/Entity/GroupEntityData.h"

namespace game
{

//! A group of entities that scripts switch on and off as one, and whether it starts on.
class LayerEntityData : public korvane::world::GroupEntityData
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(korvane::ISerializer& s) override;

	bool m_enabled = true;
};

}
