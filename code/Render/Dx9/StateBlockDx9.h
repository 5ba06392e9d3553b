#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>
#include "Core/Serialization/ISerializable.h"

namespace korvane::render
{

class DeviceStateCache;

/*! Render and sampler states a program sets before it draws. Filled once by the program
 * compiler (or by reading), then only copied. Each list keeps its states in first-set order;
 * setting a state again replaces its value in place.
 */
class StateBlockDx9 : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	using StatePair = std::pair<uint32_t, uint32_t>;
	using StateList = std::vector<StatePair>;

	StateBlockDx9() = default;

	StateBlockDx9(const StateBlockDx9& other);

	StateBlockDx9& operator=(const StateBlockDx9& other);

	void setRenderState(uint32_t state, uint32_t value);

	void setSamplerState(uint32_t sampler, uint32_t state, uint32_t value);

	const StateList& getRenderStates() const { return m_renderStates; }

	const std::map<uint32_t, StateList>& getSamplerStates() const { return m_samplerStates; }

	//! False while the block enables alpha blending.
	bool isOpaque() const { return m_opaque; }

	bool serialize(ISerializer& serializer) override;

	//! Every render state in list order, then sampler by sampler in ascending order, through the cache.
	void apply(DeviceStateCache& stateCache) const;

private:
	StateList m_renderStates;
	std::map<uint32_t, StateList> m_samplerStates;
	bool m_opaque = true;
};

}
