#pragma once

#include <utility>
#include <vector>
#include "Core/Serialization/ISerializable.h"
#include "Input/InputTypes.h"

namespace korvane::input
{

/*! Motor strengths over time: keys of (time in seconds, strengths) in ascending time, played
 * as a Catmull-Rom curve through the keys. Times before the first key read as the first key.
 */
class RumbleEffect : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	using Key = std::pair<float, RumbleValue>;

	RumbleEffect() = default;

	explicit RumbleEffect(std::vector<Key> keys) : m_rumbleKeys(std::move(keys)) {}

	bool serialize(ISerializer& serializer) override;

	//! The time of the last key; 0 without keys.
	float getDuration() const;

	//! The strengths at a time; {0, 0} without keys.
	void getRumble(float time, RumbleValue& outRumbleValue) const;

	const std::vector<Key>& getKeys() const { return m_rumbleKeys; }

private:
	std::vector<Key> m_rumbleKeys;
};

}
