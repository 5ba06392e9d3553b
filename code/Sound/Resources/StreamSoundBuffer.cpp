/*
 * Plays a sound through one decoder that all cursors share. Each cursor holds only a sample
 * position, and getBlock moves the decoder there first, so cursors at different places make it
 * rewind and decode again.
 */
#include "Core/Log/Log.h"
#include "Sound/Resources/StreamSoundBuffer.h"

namespace korvane::sound
{
namespace
{

class StreamSoundCursor : public ISoundCursor
{
public:
	uint64_t m_position = 0;

	void reset() override { m_position = 0; }
};

}

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.StreamSoundBuffer", StreamSoundBuffer, ISoundBuffer)

bool StreamSoundBuffer::create(IStreamDecoder* decoder)
{
	m_decoder = decoder;
	return m_decoder != nullptr;
}

Ref<ISoundCursor> StreamSoundBuffer::createCursor()
{
	return new StreamSoundCursor();
}

bool StreamSoundBuffer::getBlock(const ISoundMixer* mixer, ISoundCursor* cursor, SampleBlock& outBlock)
{
	auto* c = static_cast<StreamSoundCursor*>(cursor);
	if (!c || !m_decoder)
		return false;

	if (m_decoderPosition > c->m_position)
	{
		log::debug << L"Rewind stream sound decoder" << Endl;
		m_decoder->rewind();
		m_decoderPosition = 0;
	}

	// Blocks before the cursor's position are decoded and skipped.
	const uint32_t wanted = outBlock.sampleCount;
	SampleBlock block;
	// For a cursor at 2048 and blocks of 1024, a rewound decoder drops two blocks and returns the
	// third.
	do
	{
		block = SampleBlock();
		block.sampleCount = wanted;
		// An empty block counts as the end, since it would never move the loop forward.
		if (!m_decoder->getBlock(block) || block.sampleCount == 0)
			return false;
		m_decoderPosition += block.sampleCount;
	} while (m_decoderPosition <= c->m_position);

	c->m_position += block.sampleCount;
	outBlock = block;
	return true;
}

}
