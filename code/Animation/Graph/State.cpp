/*
 * Plays one clip on behalf of a state. The playback position lives in the caller's StateContext:
 * prepareContext rewinds it, evaluate samples the clip at its time, and advancing that time is
 * left to the caller.
 */
#include "Animation/Graph/State.h"
#include "Animation/Graph/StateContext.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/PairMember.h"
#include "Resource/Member.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.animation.State", 0, State, ISerializable)

bool State::serialize(ISerializer& serializer)
{
	if (!(serializer >> Member<std::wstring>(L"name", m_name)))
		return false;
	// Where graph editors draw the state; not used at run time.
	if (!(serializer >> PairMember<int32_t, int32_t>(L"position", m_position)))
		return false;
	return serializer >> resource::Member<Animation>(L"animation", m_animation);
}

bool State::prepareContext(StateContext& outContext)
{
	if (!m_animation.validate())
		return false;
	const Ref<Animation> animation = m_animation.get();
	const int32_t count = animation->getKeyPoseCount();
	if (count <= 0)
		return false;
	outContext.setTime(0.0f);
	// The last key's time serves as the length, which relies on ascending keys: keys at 0, 0.5 and
	// 1.2 s give 1.2.
	outContext.setDuration(animation->getKeyPose(count - 1).at);
	return true;
}

void State::evaluate(const StateContext& context, Pose& outPose)
{
	if (m_animation.validate())
		m_animation.get()->getPose(context.getTime(), outPose);
}

}
