/*
 * Keeps the states and transitions of one graph alive through references, for a controller to
 * walk.
 */
#pragma once

#include "Animation/Graph/State.h"
#include "Animation/Graph/Transition.h"
#include "Core/Ref.h"
#include "Core/RefArray.h"
#include "Core/Serialization/ISerializable.h"

namespace korvane::animation
{

//! States, the transitions between them and the state to start in.
class StateGraph : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	const RefArray<State>& getStates() const { return m_states; }
	void addState(State* state) { m_states.push_back(state); }

	const RefArray<Transition>& getTransitions() const { return m_transitions; }
	// Order counts: among transitions equally ready to fire, the controller takes the earliest.
	void addTransition(Transition* transition) { m_transitions.push_back(transition); }

	State* getRootState() const { return m_rootState; }
	// Does not add the state to the array, and bindStates binds only the clips of states found
	// there.
	void setRootState(State* rootState) { m_rootState = rootState; }

private:
	RefArray<State> m_states;
	RefArray<Transition> m_transitions;
	Ref<State> m_rootState;
};

}
