#include "Flash/FlashCharacter.h"

#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashCharacter", FlashCharacter, ActionObject)

FlashCharacter::FlashCharacter(uint16_t id)
:	ActionObject(AsObject::getInstance())
,	m_id(id)
{
}

Ref<FlashCharacterInstance> FlashCharacter::createInstance(ActionContext* /*context*/, FlashCharacterInstance* /*parent*/)
{
	return nullptr;
}

}
