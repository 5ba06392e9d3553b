#pragma once

#include "Flash/Action/ActionObject.h"
#include "Flash/SwfTypes.h"

namespace korvane::flash
{

//! A script colour transform (flash.geom.ColorTransform): a detached copy of eight values, stored as given.
class ColorTransform : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	explicit ColorTransform(const SwfCxTransform& transform);

	SwfCxTransform m_transform;
};

}
