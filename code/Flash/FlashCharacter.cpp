/*
 * Base of the characters a movie can place, with the limits on placing them. The base
 * createInstance yields nothing; an override such as FlashButton's asks admitInstance first and
 * returns null when refused. Depth is tested before the movie's instance count.
 */
#include "Flash/FlashCharacter.h"

#include "Core/Log/Log.h"
#include "Flash/Action/ActionContext.h"
#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashCharacterInstance.h"
#include "Flash/FlashSprite.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashCharacter", FlashCharacter, ActionObject)

namespace
{

// Distinct, so reporting one bound does not silence the other.
constexpr uint32_t c_nestingReported = 1;
constexpr uint32_t c_countReported = 2;

}

FlashCharacter::FlashCharacter(uint16_t id)
:	ActionObject(AsObject::getInstance())
,	m_id(id)
{
}

Ref<FlashCharacterInstance> FlashCharacter::createInstance(ActionContext* /*context*/, FlashCharacterInstance* /*parent*/)
{
	return nullptr;
}

// FlashButton passes depth 0 for an instance without a parent, so depths 0 to MaxInstanceDepth - 1
// are admitted.
bool FlashCharacter::admitInstance(ActionContext* context, int32_t nestingDepth, const wchar_t* kind) const
{
	// Each bound is reported once per movie: a tree that keeps running into it would repeat the line for every leaf.
	if (nestingDepth >= FlashSprite::MaxInstanceDepth)
	{
		// Without a context nothing remembers the report, so every refusal is logged.
		if (!context || context->firstReport(c_nestingReported))
			log::warning << L"Unable to place " << kind << L" " << int32_t(m_id) << L"; clips nested deeper than "
				<< FlashSprite::MaxInstanceDepth << L" levels" << Endl;
		return false;
	}
	if (context && context->getInstanceCount() >= FlashSprite::MaxInstanceCount)
	{
		if (context->firstReport(c_countReported))
			log::warning << L"Unable to place " << kind << L" " << int32_t(m_id) << L"; more than "
				<< FlashSprite::MaxInstanceCount << L" instances in the movie" << Endl;
		return false;
	}
	return true;
}

}
