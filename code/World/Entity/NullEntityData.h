/*
 * Describes a null entity; everything stored comes from the base class.
 */
#pragma once

#include "World/Entity/SpatialEntityData.h"

namespace korvane::world
{

class NullEntityData : public SpatialEntityData
{
	KORVANE_RTTI_CLASS;
};

}
