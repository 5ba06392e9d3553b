#pragma once

#include "Core/RefArray.h"
#include "Core/Thread/Semaphore.h"
#include "Sound/Grains/IGrain.h"
#include "Sound/ISoundBuffer.h"

namespace korvane::sound
{

//! Plays a bank's top-level grains one after another; its lock keeps cursors of one bank apart.
class BankBuffer : public ISoundBuffer
{
	KORVANE_RTTI_CLASS;

public:
	explicit BankBuffer(const RefArray<IGrain>& grains);

	//! Null when there are no grains or the first gives no cursor.
	Ref<ISoundCursor> createCursor() override;

	bool getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock) override;

private:
	RefArray<IGrain> m_grains;
	// Guards what the grains share between cursors (random choices, their sounds' buffers) across threads.
	Semaphore m_lock;
};

}
