#include <mutex>
#include "Animation/Graph/StatePoseController.h"
#include "Animation/Graph/StatePoseControllerData.h"
#include "Animation/Skeleton.h"
#include "Core/Log/Log.h"
#include "Core/Math/Random.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RangeMember.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"

namespace korvane::animation
{
namespace
{

constexpr float RunAheadStep = 0.033333335f;

// A stored offset is data: one of 3e38 s would otherwise run the graph ahead for ever, once the
// time stops growing. Two minutes of steps is far beyond any clip a figure loops.
constexpr uint32_t MaxRunAheadSteps = 3600;

//! The module's generator of time offsets; controllers may be made on a loader thread.
float nextUnitFloat()
{
	static std::mutex s_lock;
	static Random s_random(5489);
	std::lock_guard<std::mutex> lock(s_lock);
	return float(double(s_random.next()) * (1.0 / 4294967296.0));
}

//! False, with one error line, when a clip poses a bone the skeleton does not have.
bool checkClipBones(const State* state, Animation* animation, const Skeleton* skeleton)
{
	const int32_t boneCount = int32_t(skeleton->getBoneCount());
	for (int32_t i = 0; i < animation->getKeyPoseCount(); ++i)
	{
		const int32_t maxIndex = animation->getKeyPose(i).pose.getMaxIndex();
		if (maxIndex >= boneCount)
		{
			log::error << L"State pose controller failed; clip of state \"" << state->getName() << L"\" poses bone " << maxIndex
				<< L" of a skeleton of " << boneCount << L" bones" << Endl;
			return false;
		}
	}
	return true;
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.animation.StatePoseControllerData", 1, StatePoseControllerData, IPoseControllerData)

bool StatePoseControllerData::serialize(ISerializer& serializer)
{
	if (!(serializer >> resource::Member<StateGraph>(L"stateGraph", m_stateGraph)))
		return false;
	if (serializer.getVersion() >= 1)
	{
		if (!(serializer >> RangeMember(L"randomTimeOffset", m_randomTimeOffsetMin, m_randomTimeOffsetMax)))
			return false;
	}
	return true;
}

Ref<IPoseController> StatePoseControllerData::createInstance(
	resource::IResourceManager* resourceManager,
	physics::PhysicsManager*,
	const Skeleton* skeleton,
	const Transform& worldTransform
) const
{
	if (!resourceManager)
		return nullptr;

	// The description is shared: the controller binds and keeps a reference of its own.
	resource::ResourceRef<StateGraph> stateGraph = m_stateGraph;
	if (!resourceManager->bind(stateGraph) || !stateGraph.validate())
		return nullptr;

	const Ref<StateGraph> graph = stateGraph.get();
	if (!StatePoseController::bindStates(graph, resourceManager))
		return nullptr;
	if (skeleton)
	{
		for (State* state : graph->getStates())
		{
			if (state && !checkClipBones(state, state->getAnimation().get(), skeleton))
				return nullptr;
		}
	}

	Ref<StatePoseController> controller = new StatePoseController(stateGraph, resourceManager);

	const float offset = m_randomTimeOffsetMin + (m_randomTimeOffsetMax - m_randomTimeOffsetMin) * nextUnitFloat();
	if (offset > 0.0f && skeleton)
	{
		AlignedArray<Transform> boneTransforms;
		AlignedArray<Transform> poseTransforms;
		bool updateController = false;
		float t = 0.0f;
		for (uint32_t step = 0; step < MaxRunAheadSteps; ++step)
		{
			controller->evaluate(RunAheadStep, worldTransform, skeleton, boneTransforms, poseTransforms, updateController);
			t += RunAheadStep;
			if (!(offset > t))
				break;
		}
	}
	return controller;
}

}
