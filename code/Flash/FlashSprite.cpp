#include "Flash/FlashSprite.h"

#include "Core/Misc/String.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/FlashMovie.h"
#include "Flash/FlashSpriteInstance.h"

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
	// The comparison copies nothing and ends at the first difference, so that a long label asked of
	// many frames costs no more than the movie's own labels.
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

Ref<FlashCharacterInstance> FlashSprite::createInstance(ActionContext* context, FlashCharacterInstance* parent)
{
	return Ref<FlashCharacterInstance>(createClip(context, parent, parent ? parent->getNestingDepth() + 1 : 0).ptr());
}

Ref<FlashSpriteInstance> FlashSprite::createClip(ActionContext* context, FlashCharacterInstance* parent, int32_t nestingDepth)
{
	if (!admitInstance(context, nestingDepth, L"sprite"))
		return nullptr;

	Ref<FlashSpriteInstance> instance(new FlashSpriteInstance(context, parent, this));
	// Set before frame 0 makes the children, which live one level further down.
	instance->setNestingDepth(nestingDepth);

	FlashMovie* movie = checkedCast<FlashMovie>(context ? context->getMovie() : nullptr);
	std::wstring exportName;
	ActionValue classValue;
	if (movie && movie->getExportName(getId(), exportName) && context->getGlobal()
		&& context->getGlobal()->getMember(exportName, classValue) && classValue.isObject() && classValue.getObject())
	{
		ActionValue prototype;
		classValue.getObject()->getMember(L"prototype", prototype);
		instance->setMember(L"prototype", prototype);
		instance->setMember(L"__proto__", prototype);
	}

	instance->updateDisplayList();
	return instance;
}

}
