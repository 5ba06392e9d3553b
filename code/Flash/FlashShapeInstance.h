#pragma once

#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

class FlashShape;

//! A placed shape (DefineShape): it draws its shape and answers the shape's bounds.
class FlashShapeInstance : public FlashCharacterInstance
{
	KORVANE_RTTI_CLASS;

public:
	FlashShapeInstance(ActionContext* context, FlashCharacterInstance* parent, FlashShape* shape);

	~FlashShapeInstance() override;

	FlashShape* getShape() const { return m_shape; }

	SwfRect getBounds() const override;

private:
	Ref<FlashShape> m_shape;
};

}
