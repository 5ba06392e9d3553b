/*
 * Ties a placed text to its FlashText and maps the text's bounds through the instance's transform.
 */
#include "Flash/FlashTextInstance.h"

#include "Flash/Action/Classes/AsTextField.h"
#include "Flash/FlashText.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashTextInstance", FlashTextInstance, FlashCharacterInstance)

FlashTextInstance::FlashTextInstance(ActionContext* context, FlashCharacterInstance* parent, FlashText* text)
:	FlashCharacterInstance(context, AsTextField::getInstance(), parent)
,	m_text(text)
{
}

// Defined here, where FlashText is a complete type; the header only declares its name.
FlashTextInstance::~FlashTextInstance() = default;

SwfRect FlashTextInstance::getBounds() const
{
	return mapBounds(getTransform(), m_text ? m_text->getTextBounds() : SwfRect());
}

}
