#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace palisar
{

//! The timing of the frame a state is updated, built or rendered in; seconds throughout.
class IUpdateInfo : public korvane::Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Since the first state was entered.
	virtual float getTotalTime() const = 0;

	//! Since the current state was entered.
	virtual float getStateTime() const = 0;

	//! The state time up to which the fixed-step simulation has run.
	virtual float getSimulationTime() const = 0;

	virtual float getSimulationDeltaTime() const = 0;

	//! Steps per second.
	virtual int32_t getSimulationFrequency() const = 0;

	//! Smoothed seconds per frame.
	virtual float getFrameDeltaTime() const = 0;

	virtual uint64_t getFrame() const = 0;

	//! How far the simulation is ahead of the state time, as 1 minus the fraction of a step, in [0, 1].
	virtual float getInterval() const = 0;
};

}
