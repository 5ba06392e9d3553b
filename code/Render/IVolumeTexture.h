#pragma once

#include "Render/ITexture.h"

namespace korvane::render
{

// A three-dimensional texture, filled only at creation.
class IVolumeTexture : public ITexture
{
	KORVANE_RTTI_CLASS;

public:

};

}
