#pragma once

#include <cstdint>
#include <map>
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Rtti/TypeInfo.h"
#include "Core/Thread/Semaphore.h"
#include "World/PostProcess/PostProcessStep.h"

namespace korvane::render
{
class IRenderSystem;
class IRenderView;
class RenderTargetSet;
class ScreenRenderer;
class Shader;
}

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::world
{

class PostProcessSettings;
struct PostProcessParams;

/*! One running post-processing chain. Steps name targets by id: positive ids are sets the
 * definitions created, 0 is whatever target the caller had begun, −1 to −4 the inputs of the
 * current run. Sets are exchanged freely between ids by the steps, so the sets the chain owns
 * are remembered by identity: destroy frees exactly those, wherever they sit, and never a
 * caller's input.
 *
 * A run ends the target its steps left begun, so the view's target stack is back where the
 * caller left it whatever the chain does.
 */
class PostProcess : public Object
{
	KORVANE_RTTI_CLASS;

public:
	PostProcess();

	~PostProcess() override;

	//! False after an error line when a definition or step cannot be created.
	bool create(const PostProcessSettings* settings, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, uint32_t width, uint32_t height);

	void destroy();

	//! Runs every step with the inputs under −1 to −4 (each may be null); always true.
	bool render(render::IRenderView* renderView, render::RenderTargetSet* input1, render::RenderTargetSet* input2, render::RenderTargetSet* input3, render::RenderTargetSet* input4, const PostProcessParams& params);

	//! Ends the target begun before and begins the set under id; id 0 returns to the caller's target.
	void setTarget(render::IRenderView* renderView, int32_t id);

	//! The slot of id, created empty when new.
	Ref<render::RenderTargetSet>& getTargetRef(int32_t id);

	//! Stores a set the chain owns under id; it is destroyed with the chain.
	void addOwnedTarget(int32_t id, render::RenderTargetSet* renderTargetSet);

	void setParameter(int32_t handle, float value);

	//! The values set so far, in ascending handle order; nothing happens without a current program.
	void applyParameters(render::Shader* shader);

	bool getRequireHighRange() const { return m_requireHighRange; }

private:
	Ref<render::ScreenRenderer> m_screenRenderer;
	std::map<int32_t, Ref<render::RenderTargetSet>> m_targets;
	RefArray<PostProcessStep::Instance> m_instances;
	std::map<int32_t, float> m_parameters;
	Ref<render::RenderTargetSet> m_currentTarget;
	bool m_requireHighRange = false;
	// Guards the targets, step instances and parameters between a render and parameters set from other threads.
	Semaphore m_lock;
	RefArray<render::RenderTargetSet> m_ownedTargets;
};

}
