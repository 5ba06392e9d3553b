/*
 * Holds the shader plumbing that several steps share. Parameter names are resolved to handles
 * once, through resolveSources() and resolveViewEdges(), and bindSources() and setViewEdges() then
 * use those handles at each draw. bindStepShader() belongs to the creation of an instance and
 * decides whether there is a shader to draw with.
 */
#include "Core/Math/Frustum.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Render/ITexture.h"
#include "Render/ParameterHandle.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/Shader.h"
#include "Resource/IResourceManager.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessSource.h"

namespace korvane::world
{

bool PostProcessSource::serialize(ISerializer& serializer)
{
	return serializer >> Member<std::wstring>(L"param", param) &&
		serializer >> Member<int32_t>(L"source", source) &&
		serializer >> Member<uint32_t>(L"index", index);
}

std::vector<PostProcessSourceHandles> resolveSources(const std::vector<PostProcessSource>& sources)
{
	std::vector<PostProcessSourceHandles> handles;
	handles.reserve(sources.size());
	// A source whose param is "Depth" gets handles for "Depth" and "Depth_Size". The order of the
	// sources is kept.
	for (const PostProcessSource& source : sources)
		handles.push_back({ render::getParameterHandle(source.param), render::getParameterHandle(source.param + L"_Size"), source.source, int32_t(source.index) });
	return handles;
}

void bindSources(PostProcess* postProcess, render::Shader* shader, const std::vector<PostProcessSourceHandles>& sources)
{
	for (const PostProcessSourceHandles& source : sources)
	{
		// The set is looked up by id at each call, so nothing here holds on to a set between
		// draws.
		Ref<render::RenderTargetSet> set = postProcess->getTargetRef(source.source);
		if (!set)
			continue;
		shader->setTextureParameter(source.texture, resource::ResourceRef<render::ITexture>(set->getColorTexture(source.index).ptr()));
		shader->setVectorParameter(source.size, Vector4(float(set->getWidth()), float(set->getHeight()), 0.0f, 0.0f));
	}
}

bool bindStepShader(resource::IResourceManager* resourceManager, const resource::ResourceRef<render::Shader>& stored, resource::ResourceRef<render::Shader>& outShader)
{
	// Binding works on the caller's copy, which leaves the reference stored in the shared step
	// unchanged.
	outShader = stored;
	if (!resourceManager || !resourceManager->bind(outShader))
		return false;
	return outShader.validate();
}

ViewEdgeHandles resolveViewEdges()
{
	return {
		render::getParameterHandle(L"ViewEdgeTopLeft"),
		render::getParameterHandle(L"ViewEdgeTopRight"),
		render::getParameterHandle(L"ViewEdgeBottomLeft"),
		render::getParameterHandle(L"ViewEdgeBottomRight")
	};
}

void setViewEdges(render::Shader* shader, const Frustum& viewFrustum, const ViewEdgeHandles& handles)
{
	// The corners run around the rectangle while the handles go row by row, which is why 7 comes
	// before 6.
	shader->setVectorParameter(handles[0], viewFrustum.corners[4]);
	shader->setVectorParameter(handles[1], viewFrustum.corners[5]);
	shader->setVectorParameter(handles[2], viewFrustum.corners[7]);
	shader->setVectorParameter(handles[3], viewFrustum.corners[6]);
}

}
