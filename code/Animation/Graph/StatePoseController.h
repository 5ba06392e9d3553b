#pragma once

#include <map>
#include <string>
#include "Animation/Graph/StateContext.h"
#include "Animation/Graph/StateGraph.h"
#include "Animation/IPoseController.h"
#include "Animation/Pose.h"
#include "Resource/ResourceRef.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::animation
{

/*! Plays a state graph: evaluates the current state's clip, cross-fades into the next state while a
 * transition runs, and picks the next transition once no cross-fade is pending. A reloaded graph
 * starts again from its root state, its clips bound then.
 *
 * Conditions read false until set, and the time factor scales how fast the clips play (1 by default).
 */
class StatePoseController : public IPoseController
{
	KORVANE_RTTI_CLASS;

public:
	//! The resource manager, when given, binds the clips of a graph reloaded later.
	StatePoseController(const resource::ResourceRef<StateGraph>& stateGraph, resource::IResourceManager* resourceManager);

	~StatePoseController() override;

	void destroy() override;

	void setTransform(const Transform& transform) override;

	void evaluate(
		float deltaTime,
		const Transform& worldTransform,
		const Skeleton* skeleton,
		const AlignedArray<Transform>& boneTransforms,
		AlignedArray<Transform>& poseTransforms,
		bool& updateController
	) override;

	void estimateVelocities(const Skeleton* skeleton, AlignedArray<BoneVelocity>& velocities) override;

	void setCondition(const std::wstring& name, bool value) { m_conditions[name] = value; }

	const std::map<std::wstring, bool>& getConditions() const { return m_conditions; }

	void setTimeFactor(float timeFactor) { m_timeFactor = timeFactor; }

	float getTimeFactor() const { return m_timeFactor; }

	State* getCurrentState() const { return m_currentState; }

	const StateContext& getCurrentContext() const { return m_currentContext; }

	State* getNextState() const { return m_nextState; }

	const StateContext& getNextContext() const { return m_nextContext; }

	float getBlendTime() const { return m_blendTime; }

	float getBlendDuration() const { return m_blendDuration; }

	//! Binds the clip of every state of the graph; false when one cannot be had.
	static bool bindStates(const StateGraph* graph, resource::IResourceManager* resourceManager);

private:
	resource::ResourceRef<StateGraph> m_stateGraph;
	Ref<resource::IResourceManager> m_resourceManager;
	Ref<State> m_currentState;
	StateContext m_currentContext;
	Ref<State> m_nextState;
	StateContext m_nextContext;
	float m_blendTime = 0.0f;
	float m_blendDuration = 0.0f;
	std::map<std::wstring, bool> m_conditions;
	float m_timeFactor = 1.0f;

	// Scratch poses, kept so that an evaluation allocates nothing once they have grown.
	Pose m_currentPose;
	Pose m_nextPose;
	Pose m_blendPose;

	//! The value of a transition's condition; a name not asked before is entered as false.
	bool readCondition(const std::wstring& condition);

	void chooseTransition(const StateGraph* graph);
};

}
