#pragma once

#include <cstdint>
#include "Core/Guid.h"

namespace game::content
{

class ContentDatabase;

/*! The content's shaders, as shader graphs compiled when they are bound. Surface shaders have
 * the techniques the world renderer draws with: "Default" (lit colour), "Depth" (view depth)
 * and "Shadow" (depth from the light). The ball's adds "StripeTransform" and "Transparency",
 * the trail reads "TrailPositions" and "Width", the menu screen samples "MovieTexture" and the
 * blur step "FxBlur"; the shadow mask is the shadow projection's.
 */
class ShaderContent
{
public:
	enum Id : uint16_t
	{
		BlockNormal = 1,
		BlockIce,
		BlockGhost,
		BlockBroken,
		Flower,
		Goal,
		ButtonOn,
		ButtonOff,
		Ball,
		BallDeath,
		Trail,
		MovieScreen,
		Ground,
		Blur,
		ShadowMask,
		BlockJump,
		BlockSwitch,
		Last = BlockSwitch
	};

	static korvane::Guid guid(Id id);

	static bool write(ContentDatabase& database);
};

}
