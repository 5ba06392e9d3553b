// The screen renderer's header comes first and alone: whoever includes it may make, hold and
// release a renderer without naming the vertex buffer its reference member destroys.
#include "Render/ScreenRenderer.h"

#include <gtest/gtest.h>

namespace korvane::render::test
{

TEST(ScreenRendererHeader, RendererWithoutVerticesIsDestroyedAndReleasedOnItsOwn)
{
	Ref<ScreenRenderer> renderer = new ScreenRenderer();
	EXPECT_EQ(L"korvane.render.ScreenRenderer", std::wstring(renderer->getTypeInfo().getName()));
	renderer->destroy();
	// Releasing here instantiates the member's destructor from this header alone.
	renderer = nullptr;
}

}
