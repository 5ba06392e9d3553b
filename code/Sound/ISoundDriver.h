#pragma once

#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"
#include "Sound/SampleBlock.h"
#include "Sound/SoundDriverDesc.h"

namespace korvane::sound
{

class ISoundMixer;

//! The output device of the sound system. wait and submit run on the system's submit thread.
class ISoundDriver : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Opens the device; may hand back a mixer of its own through outMixer.
	virtual bool create(const SoundDriverDesc& desc, Ref<ISoundMixer>& outMixer) = 0;

	//! Closes the device; safe after a failed or partial create.
	virtual void destroy() = 0;

	//! Blocks until the device can take another block.
	virtual void wait() = 0;

	//! Copies one mixed block to the device; its buffers may be reused once this returns.
	virtual void submit(const SampleBlock& block) = 0;
};

}
