/*
 * Stores a transition's two states, fade length, moment and condition, giving up at the first
 * field that fails.
 */
#include "Animation/Graph/Transition.h"
#include "Core/Serialization/EnumMember.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"

namespace korvane::animation
{
namespace
{

// Moments are stored under these names, so changing one breaks existing data; the null name ends
// the table.
const EnumMember<Transition::Moment>::Key c_momentKeys[] =
{
	{ L"TmImmediatly", Transition::TmImmediatly },
	{ L"TmEnd", Transition::TmEnd },
	{ nullptr, Transition::TmImmediatly }
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.animation.Transition", 0, Transition, ISerializable)

bool Transition::serialize(ISerializer& serializer)
{
	if (!(serializer >> ObjectRefMember<State>(L"from", m_from)))
		return false;
	if (!(serializer >> ObjectRefMember<State>(L"to", m_to)))
		return false;
	// Bounded below by zero, as it is both the fade's length and the lead before the clip's end at
	// which TmEnd fires.
	if (!(serializer >> Member<float>(L"duration", m_duration, 0.0f, Member<float>::MaxLimit)))
		return false;
	if (!(serializer >> EnumMember<Moment>(L"moment", m_moment, c_momentKeys)))
		return false;
	return serializer >> Member<std::wstring>(L"condition", m_condition);
}

}
