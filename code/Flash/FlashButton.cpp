#include "Flash/FlashButton.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashButton", FlashButton, FlashCharacter)

FlashButton::FlashButton(uint16_t id)
:	FlashCharacter(id)
{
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
