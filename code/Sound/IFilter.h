#pragma once

#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "Sound/IFilterState.h"
#include "Sound/SampleBlock.h"

namespace korvane::sound
{

class ISoundMixer;

/*! Changes a sample block in place on its way from a sound's buffer to a channel. A filter is a
 * shared description; everything that changes while it runs lives in the state it creates.
 */
class IFilter : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! A fresh state for one use of the filter.
	virtual Ref<IFilterState> createInstance() const = 0;

	//! May replace the block's sample pointers and channel count.
	virtual void apply(const ISoundMixer* mixer, IFilterState* state, SampleBlock& block) const = 0;
};

}
