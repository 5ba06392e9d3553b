#pragma once

#include "Core/Guid.h"

namespace game::content
{

class ContentDatabase;

/*! The scenes: each theme's scene and alternative scene, the front end's scene and the two end
 * scenes. Each has its world render settings, the post-processing with the blur step the game's
 * post-process effect drives through "FxBlur", a sun and a ground. The front end's scene also
 * holds the menu movie's screen and the "Camera" that looks at it.
 */
class SceneContent
{
public:
	static korvane::Guid postProcessGuid();

	static bool write(ContentDatabase& database);
};

}
