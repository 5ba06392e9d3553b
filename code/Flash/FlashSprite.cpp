#include "Flash/FlashSprite.h"

#include "Core/Misc/String.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashSprite", FlashSprite, FlashCharacter)

FlashSprite::FlashSprite(uint16_t id, uint16_t frameRate)
:	FlashCharacter(id)
,	m_frameRate(frameRate)
{
}

void FlashSprite::addFrame(FlashFrame* frame)
{
	m_frames.push_back(frame);
}

int32_t FlashSprite::findFrame(const std::wstring& label) const
{
	for (uint32_t i = 0; i < m_frames.size(); ++i)
	{
		if (core::compareIgnoreCase(m_frames[i]->getLabel(), label) == 0)
			return int32_t(i);
	}
	return -1;
}

void FlashSprite::addInitActionScript(ActionScript* actionScript)
{
	m_initActionScripts.push_back(actionScript);
}

}
