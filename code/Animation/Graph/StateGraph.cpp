/*
 * Stores a graph as its states, transitions and starting state, stopping at the first failure. The
 * controller matches states by pointer, so transition ends and the root must resolve to shared
 * State objects.
 */
#include "Animation/Graph/StateGraph.h"
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/ObjectRefMember.h"
#include "Core/Serialization/RefArrayMember.h"

namespace korvane::animation
{

KORVANE_IMPLEMENT_RTTI_EDIT_CLASS(L"korvane.animation.StateGraph", 0, StateGraph, ISerializable)

bool StateGraph::serialize(ISerializer& serializer)
{
	if (!(serializer >> RefArrayMember<State>(L"states", m_states)))
		return false;
	if (!(serializer >> RefArrayMember<Transition>(L"transitions", m_transitions)))
		return false;
	return serializer >> ObjectRefMember<State>(L"rootState", m_rootState);
}

}
