#pragma once

#include "Core/Serialization/ISerializable.h"

namespace game
{

//! Per-block settings of an older level format; read so that such data loads, used by nothing.
class VoxaInstanceData : public korvane::ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(korvane::ISerializer& s) override;

	float m_timeOffset = 0.0f;
	bool m_switchable = false;
	bool m_switchedOn = true;
};

}
