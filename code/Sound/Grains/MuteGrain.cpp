/*
 * Produces silence by handing out empty blocks until a clock deadline passes. createCursor starts
 * a timer and fixes the deadline, and getBlock only compares the two, so the number of blocks
 * depends on how often it is called.
 */
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/Member.h"
#include "Core/Timer/Timer.h"
#include "Sound/Grains/MuteGrain.h"

namespace korvane::sound
{
namespace
{

class MuteGrainCursor : public ISoundCursor
{
public:
	Ref<Timer> m_timer = new Timer();
	double m_end = 0.0;

	// The silence runs on the clock, not on samples: nothing to rewind.
	void reset() override {}
};

}

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.sound.MuteGrain", 0, MuteGrain, IGrain)

MuteGrain::MuteGrain(double duration)
	: m_duration(duration)
{
}

bool MuteGrain::bind(resource::IResourceManager* resourceManager)
{
	return true;
}

Ref<ISoundCursor> MuteGrain::createCursor()
{
	Ref<MuteGrainCursor> cursor = new MuteGrainCursor();
	cursor->m_timer->start();
	// A duration of 0.5 on a timer reading 0.0 ends with the first request after 0.5.
	cursor->m_end = cursor->m_timer->getElapsedTime() + m_duration;
	return cursor;
}

void MuteGrain::refreshCursor(ISoundCursor* cursor)
{
}

const IGrain* MuteGrain::getActiveGrain(const ISoundCursor* cursor) const
{
	return this;
}

bool MuteGrain::getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock)
{
	auto* c = static_cast<MuteGrainCursor*>(cursor);
	if (!c || c->m_timer->getElapsedTime() > c->m_end)
		return false;
	// The requested sample count is overwritten too; true keeps the grain active.
	outBlock = SampleBlock();
	return true;
}

bool MuteGrain::serialize(ISerializer& serializer)
{
	return serializer >> Member<double>(L"duration", m_duration);
}

}
