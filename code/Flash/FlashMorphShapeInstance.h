#pragma once

#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

class FlashMorphShape;

//! A placed morph shape: its bounds are those of the start shape; the ratio plays no part.
class FlashMorphShapeInstance : public FlashCharacterInstance
{
	KORVANE_RTTI_CLASS;

public:
	FlashMorphShapeInstance(ActionContext* context, FlashCharacterInstance* parent, FlashMorphShape* morphShape);

	~FlashMorphShapeInstance() override;

	FlashMorphShape* getMorphShape() const { return m_morphShape; }

	SwfRect getBounds() const override;

private:
	Ref<FlashMorphShape> m_morphShape;
};

}
