/*
 * Turns a state graph into bone transforms, one evaluation at a time. Each evaluation samples the
 * current clip, mixes in the next one while a fade runs, and only then looks for a transition, so
 * a choice shows from the following evaluation on. A set m_nextState means a fade is pending and
 * blocks further choices. The velocity estimate samples the current clip separately and leaves
 * playback untouched.
 */
#include <algorithm>
#include <cmath>
#include "Animation/Graph/StatePoseController.h"
#include "Animation/Skeleton.h"
#include "Animation/SkeletonUtils.h"
#include "Resource/IResourceManager.h"

namespace korvane::animation
{
namespace
{

constexpr float HalfPi = 1.5707964f;
constexpr float VelocityStep = 0.033333335f;

//! Whether a transition may fire now, by its moment.
bool isMomentReached(const Transition* transition, const StateContext& context)
{
	switch (transition->getMoment())
	{
	case Transition::TmImmediatly:
		return true;
	case Transition::TmEnd:
		// With a 2 s clip and a 0.5 s transition this holds from 1.5 s on. The clamp treats a clip
		// that has run past its end as having nothing left, so a transition of zero duration still
		// fires.
		return std::max(context.getDuration() - context.getTime(), 0.0f) <= transition->getDuration();
	default:
		return false;
	}
}

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.animation.StatePoseController", StatePoseController, IPoseController)

StatePoseController::StatePoseController(const resource::ResourceRef<StateGraph>& stateGraph, resource::IResourceManager* resourceManager)
:	m_stateGraph(stateGraph)
,	m_resourceManager(resourceManager)
{
}

StatePoseController::~StatePoseController() = default;

// Stops at the first clip that cannot be bound; states before it stay bound.
bool StatePoseController::bindStates(const StateGraph* graph, resource::IResourceManager* resourceManager)
{
	for (State* state : graph->getStates())
	{
		if (!state)
			continue;
		if (!resourceManager->bind(state->getAnimation()) || !state->getAnimation().validate())
			return false;
	}
	return true;
}

void StatePoseController::destroy()
{
}

void StatePoseController::setTransform(const Transform&)
{
}

void StatePoseController::evaluate(
	float deltaTime,
	const Transform&,
	const Skeleton* skeleton,
	const AlignedArray<Transform>&,
	AlignedArray<Transform>& poseTransforms,
	bool&
)
{
	if (!skeleton)
		return;

	// A graph reloaded since the last evaluation starts over from its root state.
	const Ref<StateGraph> held = m_stateGraph.get();
	// Validating can bring in a reloaded graph, so the pointer is taken before and after and the
	// two are compared.
	const bool valid = m_stateGraph.validate();
	const Ref<StateGraph> graph = m_stateGraph.get();
	if (!valid || graph != held || !m_currentState)
	{
		if (!valid)
			return;
		// The states of a reloaded graph are new objects whose clips nobody has bound yet.
		if (graph != held && held && m_resourceManager)
			bindStates(graph, m_resourceManager);
		m_currentState = graph->getRootState();
		if (!m_currentState)
			return;
		m_currentState->prepareContext(m_currentContext);
		// A fade in progress belongs to the old graph's states, so it is dropped; conditions and
		// time factor carry over.
		m_nextState = nullptr;
		m_blendTime = 0.0f;
		m_blendDuration = 0.0f;
	}

	m_currentPose.clear();
	// Sampling comes before the clock moves, so a state just entered shows its first instant.
	m_currentState->evaluate(m_currentContext, m_currentPose);
	m_currentContext.setTime(m_currentContext.getTime() + m_timeFactor * deltaTime);

	if (m_nextState)
	{
		// A transition of zero duration has nothing to divide by: the current pose is shown once
		// more and the switch follows below.
		if (m_blendDuration > 0.0f)
		{
			m_nextPose.clear();
			m_nextState->evaluate(m_nextContext, m_nextPose);
			m_nextContext.setTime(m_nextContext.getTime() + m_timeFactor * deltaTime);

			// A quarter sine rises quickly and levels off: halfway through the fade the next pose
			// already weighs about 0.71.
			const float weight = std::sin(m_blendTime / m_blendDuration * HalfPi);
			m_blendPose.clear();
			blendPoses(m_currentPose, m_nextPose, SimdScalar(weight), m_blendPose);
			computePoseTransforms(skeleton, &m_blendPose, poseTransforms);
		}
		else
			computePoseTransforms(skeleton, &m_currentPose, poseTransforms);

		// The cross-fade runs on the caller's clock, whatever the time factor.
		m_blendTime += deltaTime;
		if (m_blendDuration <= m_blendTime)
		{
			m_currentState = m_nextState;
			// The context moves along with the state, so the clip goes on from where the fade
			// brought it instead of restarting.
			m_currentContext = m_nextContext;
			m_nextState = nullptr;
			m_blendTime = 0.0f;
			m_blendDuration = 0.0f;
		}
	}
	else
		computePoseTransforms(skeleton, &m_currentPose, poseTransforms);

	if (!m_nextState)
		chooseTransition(graph);
}

// A leading "!" is cut off before the lookup: "!run" looks up "run" and holds while that is false.
bool StatePoseController::readCondition(const std::wstring& condition)
{
	if (!condition.empty() && condition[0] == L'!')
		return !m_conditions[condition.substr(1)];
	return m_conditions[condition];
}

// Takes the first ready transition out of the current state and rewinds the target's clip. One
// that leads back to the same state therefore replays it.
void StatePoseController::chooseTransition(const StateGraph* graph)
{
	const RefArray<Transition>& transitions = graph->getTransitions();

	// Transitions under a condition come first, whatever their place in the array.
	for (Transition* transition : transitions)
	{
		if (!transition || transition->getFrom() != m_currentState || !transition->getTo() || transition->getCondition().empty())
			continue;
		if (!isMomentReached(transition, m_currentContext))
			continue;
		if (!readCondition(transition->getCondition()))
			continue;
		m_nextState = transition->getTo();
		m_nextState->prepareContext(m_nextContext);
		m_blendTime = 0.0f;
		m_blendDuration = transition->getDuration();
		return;
	}

	// Unconditional transitions are the fallback, reached only when no conditional one was ready.
	for (Transition* transition : transitions)
	{
		if (!transition || transition->getFrom() != m_currentState || !transition->getTo() || !transition->getCondition().empty())
			continue;
		if (!isMomentReached(transition, m_currentContext))
			continue;
		m_nextState = transition->getTo();
		m_nextState->prepareContext(m_nextContext);
		m_blendTime = 0.0f;
		m_blendDuration = transition->getDuration();
		return;
	}
}

// Compares two poses of the current clip one VelocityStep apart; a running fade and the time
// factor play no part. Results are appended in bone order, so the caller decides whether the array
// starts empty.
void StatePoseController::estimateVelocities(const Skeleton* skeleton, AlignedArray<BoneVelocity>& velocities)
{
	if (!m_currentState || !skeleton)
		return;

	Pose poseA;
	Pose poseB;
	m_currentState->evaluate(m_currentContext, poseA);
	// A copy, so that looking ahead does not advance playback.
	StateContext later = m_currentContext;
	later.setTime(m_currentContext.getTime() + VelocityStep);
	m_currentState->evaluate(later, poseB);

	AlignedArray<Transform> transformsA;
	AlignedArray<Transform> transformsB;
	computePoseTransforms(skeleton, &poseA, transformsA);
	computePoseTransforms(skeleton, &poseB, transformsB);

	for (uint32_t i = 0; i < skeleton->getBoneCount(); ++i)
	{
		// Bones extend along their own +Z, so a bone of length 2 has its centre at z = 1.
		const Vector4 centre(0.0f, 0.0f, skeleton->getBones()[i]->getLength().get() * 0.5f, 1.0f);
		BoneVelocity velocity;
		velocity.linear = ((transformsB[i] * centre) - (transformsA[i] * centre)) / SimdScalar(VelocityStep);

		const Quaternion& qA = transformsA[i].getRotation();
		const Quaternion& qB = transformsB[i].getRotation();
		// The rotation that takes the first orientation to the second.
		const Quaternion delta = (qB * qA.conjugate()).normalized();
		const Vector4 axis(delta.x, delta.y, delta.z, 0.0f);
		const float axisLength = length3(axis);
		Vector4 displacement(0.0f, 0.0f, 0.0f, 0.0f);
		// The w part is the cosine of half the angle: 0.7071 gives about 1.571 rad, or some 47
		// rad/s over the step. Clamping keeps rounding from pushing acos out of its domain, and a
		// zero axis means no turn and no division.
		if (axisLength > 0.0f)
			displacement = axis / SimdScalar(axisLength) * SimdScalar(2.0f * std::acos(std::clamp(delta.w, -1.0f, 1.0f)));
		velocity.angular = displacement / SimdScalar(VelocityStep);
		velocities.push_back(velocity);
	}
}

}
