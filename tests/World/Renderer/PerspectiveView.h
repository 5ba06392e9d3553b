#pragma once

#include "Render/ParameterHandle.h"
#include "World/WorldRenderView.h"
#include "World/WorldRenderer.h"
#include "World/WorldViewPerspective.h"

namespace korvane::world::test
{

//! A 64 × 64 perspective view (vertical field 1.2) of the renderer, drawing the "Default" technique.
inline WorldRenderView perspectiveView(const WorldRenderer* renderer)
{
	WorldRenderView view;
	WorldViewPerspective perspective;
	perspective.width = 64;
	perspective.height = 64;
	perspective.aspect = 1.0f;
	perspective.fov = 1.2f;
	renderer->createRenderView(perspective, view);
	view.setTechnique(render::getParameterHandle(L"Default"));
	return view;
}

}
