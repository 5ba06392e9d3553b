/*
 * Ties the mastering voice's lifetime to its engine's with one counted reference.
 */
#include "Platform/XAudio2/Engine.h"
#include "Platform/XAudio2/MasteringVoice.h"

namespace korvane::xaudio2
{

MasteringVoice::MasteringVoice(Engine* engine, UINT32 channels, UINT32 sampleRate)
	: m_engine(engine)
	, m_channels(channels)
	, m_sampleRate(sampleRate)
{
	m_engine->AddRef();
}

MasteringVoice::~MasteringVoice()
{
	// Told before Release(), which may destroy the engine.
	m_engine->masteringVoiceDestroyed(this);
	m_engine->Release();
}

}
