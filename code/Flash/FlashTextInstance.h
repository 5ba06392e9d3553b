#pragma once

#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

class FlashText;

//! A placed static text: its bounds are the text bounds, without the text matrix.
class FlashTextInstance : public FlashCharacterInstance
{
	KORVANE_RTTI_CLASS;

public:
	FlashTextInstance(ActionContext* context, FlashCharacterInstance* parent, FlashText* text);

	~FlashTextInstance() override;

	FlashText* getText() const { return m_text; }

	SwfRect getBounds() const override;

private:
	Ref<FlashText> m_text;
};

}
