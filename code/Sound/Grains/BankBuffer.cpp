/*
 * Plays a list of grains through the shared sequence functions, holding one lock for the whole of
 * each cursor creation and block request.
 */
#include "Core/Thread/ScopedLock.h"
#include "Sound/Grains/BankBuffer.h"
#include "Sound/Grains/GrainCursor.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.BankBuffer", BankBuffer, ISoundBuffer)

BankBuffer::BankBuffer(const RefArray<IGrain>& grains)
	: m_grains(grains)
{
}

Ref<ISoundCursor> BankBuffer::createCursor()
{
	ScopedLock lock(m_lock);
	Ref<GrainCursor> cursor = createSequenceCursor(m_grains);
	// Tests the inner cursor too, because createSequenceCursor returns an outer one even then.
	if (!cursor || !cursor->m_cursor)
		return nullptr;
	return cursor;
}

bool BankBuffer::getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock)
{
	ScopedLock lock(m_lock);
	auto* c = static_cast<GrainCursor*>(cursor);
	return c && getSequenceBlock(m_grains, *c, mixer, outBlock);
}

}
