#pragma once

#include "Core/Ref.h"
#include "Core/Serialization/ISerializable.h"
#include "Sound/ISoundCursor.h"
#include "Sound/SampleBlock.h"

namespace korvane::resource
{
class IResourceManager;
}

namespace korvane::sound
{

class ISoundMixer;

/*! A rule that produces sample blocks, nested into trees in banks. Grains do not change once
 * loaded and bound; each play-through lives in a cursor the grain creates.
 */
class IGrain : public ISerializable
{
	KORVANE_RTTI_CLASS;

public:
	//! Binds the resources the grain uses.
	virtual bool bind(resource::IResourceManager* resourceManager) = 0;

	//! A new play-through (random choices are drawn here); null when the grain cannot play.
	virtual Ref<ISoundCursor> createCursor() = 0;

	//! Brings the cursor up to date with the grain's current filters.
	virtual void refreshCursor(ISoundCursor* cursor) = 0;

	//! The leaf grain the cursor plays now.
	virtual const IGrain* getActiveGrain(const ISoundCursor* cursor) const = 0;

	//! As ISoundBuffer::getBlock; false when the grain has finished for this cursor or there is none.
	virtual bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) = 0;
};

}
