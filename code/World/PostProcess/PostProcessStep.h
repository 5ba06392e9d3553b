#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::render
{
class IRenderSystem;
class IRenderView;
class ScreenRenderer;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{

class PostProcess;
struct PostProcessParams;

/*! One pass of a post-processing chain as stored data. Steps are shared by every post-process
 * made from the same settings; what changes per run lives in the instance a step creates.
 */
class PostProcessStep : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	class Instance : public Object
	{
	public:
		//! Lets go of render resources the instance created.
		virtual void destroy() = 0;

		virtual void render(PostProcess* postProcess, render::IRenderView* renderView, render::ScreenRenderer* screenRenderer, const PostProcessParams& params) = 0;
	};

	//! The per-run instance, or null.
	virtual Ref<Instance> create(resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem) const = 0;
};

}
