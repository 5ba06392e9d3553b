#include "Sound/Sound.h"

namespace korvane::sound
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.sound.Sound", Sound, Object)

Sound::Sound(ISoundBuffer* buffer)
	: m_buffer(buffer)
{
}

}
