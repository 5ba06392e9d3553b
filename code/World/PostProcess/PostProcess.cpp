/*
 * Sets up and runs a chain of post-processing steps. create lets the definitions prepare their
 * targets and then instantiates the steps; render installs the caller's inputs and runs the
 * instances in that order. Steps reach targets through setTarget and getTargetRef, and
 * m_currentTarget records the one set the chain itself has begun. A lock keeps parameter changes
 * from other threads out of a running chain.
 */
#include "Core/Log/Log.h"
#include "Core/Thread/ScopedLock.h"
#include "Render/IRenderView.h"
#include "Render/RenderTargetSet.h"
#include "Render/Resource/Shader.h"
#include "Render/ScreenRenderer.h"
#include "Render/VertexBuffer.h"
#include "World/PostProcess/PostProcess.h"
#include "World/PostProcess/PostProcessDefine.h"
#include "World/PostProcess/PostProcessParams.h"
#include "World/PostProcess/PostProcessSettings.h"

namespace korvane::world
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.world.PostProcess", PostProcess, Object)

PostProcess::PostProcess() = default;

PostProcess::~PostProcess() = default;

bool PostProcess::create(const PostProcessSettings* settings, resource::IResourceManager* resourceManager, render::IRenderSystem* renderSystem, uint32_t width, uint32_t height)
{
	if (!settings || !renderSystem)
		return false;

	m_screenRenderer = new render::ScreenRenderer();
	if (!m_screenRenderer->create(renderSystem))
		return false;

	const RefArray<PostProcessDefine>& definitions = settings->getDefinitions();
	// Definitions come before steps and receive this chain, so they can register targets through
	// addOwnedTarget. A null entry counts as a failure.
	for (uint32_t i = 0; i < definitions.size(); ++i)
	{
		if (!definitions[i] || !definitions[i]->define(this, renderSystem, width, height))
		{
			log::error << L"Unable to create post processing definition " << int32_t(i) << Endl;
			// Whatever was made before the failure stays in the members until destroy is called.
			return false;
		}
	}

	const RefArray<PostProcessStep>& steps = settings->getSteps();
	for (uint32_t i = 0; i < steps.size(); ++i)
	{
		Ref<PostProcessStep::Instance> instance = steps[i] ? steps[i]->create(resourceManager, renderSystem) : nullptr;
		if (!instance)
		{
			log::error << L"Unable to create post processing step " << int32_t(i) << Endl;
			return false;
		}
		m_instances.push_back(instance);
	}

	m_requireHighRange = settings->getRequireHighRange();
	return true;
}

void PostProcess::destroy()
{
	for (PostProcessStep::Instance* instance : m_instances)
		instance->destroy();
	m_instances.clear();

	// Goes by the owned list rather than m_targets, where steps may have swapped sets between ids
	// and the caller's inputs also sit.
	for (render::RenderTargetSet* target : m_ownedTargets)
		target->destroy();
	m_ownedTargets.clear();
	m_targets.clear();
	m_currentTarget = nullptr;

	if (m_screenRenderer)
	{
		m_screenRenderer->destroy();
		m_screenRenderer = nullptr;
	}
}

bool PostProcess::render(render::IRenderView* renderView, render::RenderTargetSet* input1, render::RenderTargetSet* input2, render::RenderTargetSet* input3, render::RenderTargetSet* input4, const PostProcessParams& params)
{
	ScopedLock lock(m_lock);

	// Overwrites the previous run's inputs, including any set a step had exchanged into these
	// slots.
	m_targets[-1] = input1;
	m_targets[-2] = input2;
	m_targets[-3] = input3;
	m_targets[-4] = input4;
	// Nothing has been begun by this run yet, so a first setTarget must not end the caller's
	// target.
	m_currentTarget = nullptr;

	for (PostProcessStep::Instance* instance : m_instances)
		instance->render(this, renderView, m_screenRenderer, params);

	// A chain that stops with a target begun, or whose closing step never drew, must not leave
	// the caller drawing into the chain's target.
	if (m_currentTarget)
	{
		renderView->end();
		m_currentTarget = nullptr;
	}
	return true;
}

void PostProcess::setTarget(render::IRenderView* renderView, int32_t id)
{
	// Ending before beginning keeps at most one chain target open. Ids 1, 2, 0 in turn give begin,
	// end, begin, end, and drawing is back on the caller's target.
	if (m_currentTarget)
	{
		renderView->end();
		m_currentTarget = nullptr;
	}

	if (id != 0)
	{
		// Only a set that was begun is remembered, so that nothing is ended that was not begun.
		Ref<render::RenderTargetSet> target = getTargetRef(id);
		// With an empty slot or a failed begin, drawing also stays on the caller's target.
		if (target && renderView->begin(target, 0, false))
			m_currentTarget = target;
	}
}

Ref<render::RenderTargetSet>& PostProcess::getTargetRef(int32_t id)
{
	// An unknown id gets a null slot. The reference stays valid while other ids are added, since
	// map entries do not move.
	return m_targets[id];
}

void PostProcess::addOwnedTarget(int32_t id, render::RenderTargetSet* renderTargetSet)
{
	// Steps may later replace this slot; the second list still keeps the set for destroy.
	m_targets[id] = renderTargetSet;
	m_ownedTargets.push_back(renderTargetSet);
}

void PostProcess::setParameter(int32_t handle, float value)
{
	ScopedLock lock(m_lock);
	// The value is kept for every later run until the same handle is set again.
	m_parameters[handle] = value;
}

void PostProcess::applyParameters(render::Shader* shader)
{
	ScopedLock lock(m_lock);
	if (!shader->getCurrentProgram())
		return;
	for (const auto& [handle, value] : m_parameters)
		shader->setFloatParameter(handle, value);
}

}
