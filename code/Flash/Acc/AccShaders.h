#pragma once

#include <cstdint>
#include "Core/Guid.h"

namespace korvane::flash
{

/*! The shader assets the accelerated renderer draws with, by role: six for shapes, two for
 * glyph quads and four for the atlas quad (only the first draws). The assets live in the
 * database under fixed GUIDs; what they compute is content.
 */
enum AccShaderRole : int32_t
{
	AsSolid = 0,
	AsTextured,
	AsSolidMasked,
	AsTexturedMasked,
	AsMaskIncrement,
	AsMaskDecrement,
	AsGlyph,
	AsGlyphMasked,
	AsQuad,
	AsQuadSecond,
	AsQuadThird,
	AsQuadFourth,
	AsShaderCount
};

//! The GUID of a role's shader asset, parsed once at start-up (invalid for a role out of range).
const Guid& getAccShaderGuid(AccShaderRole role);

}
