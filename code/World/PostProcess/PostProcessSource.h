#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>
#include "Resource/ResourceRef.h"

namespace korvane
{
class ISerializer;
struct Frustum;
}

namespace korvane::render
{
class Shader;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{

class PostProcess;

//! A shader texture parameter fed from colour target index of the set stored under source.
struct PostProcessSource
{
	std::wstring param;
	int32_t source = 0;
	uint32_t index = 0;

	bool serialize(ISerializer& serializer);
};

//! A source with its parameter handles looked up once, when the run instance is made.
struct PostProcessSourceHandles
{
	int32_t texture = 0;
	int32_t size = 0;
	int32_t source = 0;
	int32_t index = 0;
};

std::vector<PostProcessSourceHandles> resolveSources(const std::vector<PostProcessSource>& sources);

/*! Sets each source's texture and its "<param>_Size" vector (width, height, 0, 0); a source
 * whose set is missing is skipped.
 */
void bindSources(PostProcess* postProcess, render::Shader* shader, const std::vector<PostProcessSourceHandles>& sources);

/*! Binds a step's stored shader reference for one run instance; false when the asset gives no
 * shader (the resource manager hands out an empty handle rather than none).
 */
bool bindStepShader(resource::IResourceManager* resourceManager, const resource::ResourceRef<render::Shader>& stored, resource::ResourceRef<render::Shader>& outShader);

//! "ViewEdgeTopLeft", "ViewEdgeTopRight", "ViewEdgeBottomLeft", "ViewEdgeBottomRight".
using ViewEdgeHandles = std::array<int32_t, 4>;

ViewEdgeHandles resolveViewEdges();

//! The frustum's far-plane corners 4, 5, 7 and 6 in view space, in the order of the handles.
void setViewEdges(render::Shader* shader, const Frustum& viewFrustum, const ViewEdgeHandles& handles);

}
