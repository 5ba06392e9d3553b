#include "Flash/FlashButton.h"

#include "Flash/FlashButtonInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashButton", FlashButton, FlashCharacter)

FlashButton::FlashButton(uint16_t id)
:	FlashCharacter(id)
{
}

Ref<FlashCharacterInstance> FlashButton::createInstance(ActionContext* context, FlashCharacterInstance* parent)
{
	if (!admitInstance(context, parent ? parent->getNestingDepth() + 1 : 0, L"button"))
		return nullptr;
	// The character instances hold the button as their parent, so they are made once it is held.
	Ref<FlashButtonInstance> instance(new FlashButtonInstance(context, parent, this));
	instance->createCharacterInstances();
	return Ref<FlashCharacterInstance>(instance.ptr());
}

void FlashButton::addButtonLayer(const ButtonLayer& layer)
{
	m_layers.push_back(layer);
}

void FlashButton::addButtonCondition(const ButtonCondition& condition)
{
	m_conditions.push_back(condition);
}

}
