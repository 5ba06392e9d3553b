/*
 * Records render and sampler states as pairs of state and value and replays them through a device
 * state cache. Both setters go through setPair, so a list filled by them holds one entry per state
 * with its last value. Blending is also tracked in a flag, which is serialized beside the lists
 * and not worked out from them on reading.
 */
#include "Render/Dx9/StateBlockDx9.h"

#include "Core/Serialization/MapMember.h"
#include "Core/Serialization/PairMember.h"
#include "Core/Serialization/VectorMember.h"
#include "Render/Dx9/DeviceStateCache.h"
#include "Platform/D3d9/D3d9Types.h"

namespace korvane::render
{
namespace
{

using PairItemMember = PairMember<uint32_t, uint32_t>;
using StateListMember = VectorMember<StateBlockDx9::StatePair, PairItemMember>;

void setPair(StateBlockDx9::StateList& list, uint32_t state, uint32_t value)
{
	for (auto& pair : list)
	{
		if (pair.first == state)
		{
			pair.second = value;
			return;
		}
	}
	list.emplace_back(state, value);
}

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.render.StateBlockDx9", 1, StateBlockDx9, ISerializable)

StateBlockDx9::StateBlockDx9(const StateBlockDx9& other)
:	ISerializable()
,	m_renderStates(other.m_renderStates)
,	m_samplerStates(other.m_samplerStates)
,	m_opaque(other.m_opaque)
{
}

// Copies the states and the flag; the base part stays with its own object, as in the copy
// constructor, which starts it fresh.
StateBlockDx9& StateBlockDx9::operator=(const StateBlockDx9& other)
{
	m_renderStates = other.m_renderStates;
	m_samplerStates = other.m_samplerStates;
	m_opaque = other.m_opaque;
	return *this;
}

// The flag follows the last alpha-blend value: setting 1 makes the block not opaque, setting 0
// afterwards makes it opaque again, and other states leave it alone.
void StateBlockDx9::setRenderState(uint32_t state, uint32_t value)
{
	if (state == D3DRS_ALPHABLENDENABLE)
		m_opaque = (value == 0);
	setPair(m_renderStates, state, value);
}

void StateBlockDx9::setSamplerState(uint32_t sampler, uint32_t state, uint32_t value)
{
	setPair(m_samplerStates[sampler], state, value);
}

bool StateBlockDx9::serialize(ISerializer& serializer)
{
	if (!(serializer >> StateListMember(L"renderStates", m_renderStates)))
		return false;
	if (!(serializer >> MapMember<uint32_t, StateList, Member<uint32_t>, StateListMember>(L"samplerStates", m_samplerStates)))
		return false;
	// A block embedded in an older object takes that object's version and keeps its default.
	if (serializer.getVersion() >= 1)
		return serializer >> Member<bool>(L"opaque", m_opaque);
	return true;
}

void StateBlockDx9::apply(DeviceStateCache& stateCache) const
{
	for (const StatePair& state : m_renderStates)
		stateCache.setRenderState(state.first, state.second);
	for (const auto& [sampler, states] : m_samplerStates)
	{
		for (const StatePair& state : states)
			stateCache.setSamplerState(sampler, state.first, state.second);
	}
}

}
