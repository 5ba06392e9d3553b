/*
 * Builds a shape's paths from SWF records through ShapeBuilder, with or without styles, and makes
 * the instances that place it.
 */
#include "Flash/FlashShape.h"
#include "Flash/FlashShapeInstance.h"

#include "Flash/ShapeBuilder.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashShape", FlashShape, FlashCharacter)

FlashShape::FlashShape(uint16_t id)
:	FlashCharacter(id)
{
}

bool FlashShape::create(const SwfRect& shapeBounds, const SwfStyles& styles, const SwfShapeRecord* records, uint32_t recordCount)
{
	// The bounds change only after a successful build, so a failure leaves the former ones.
	if (!ShapeBuilder::buildStyled(styles, records, recordCount, m_fillStyles, m_lineStyles, m_paths))
		return false;
	m_shapeBounds = shapeBounds;
	return true;
}

bool FlashShape::create(const SwfShape& shape)
{
	// Only the paths are rebuilt; styles and bounds keep their values.
	m_paths.clear();
	return ShapeBuilder::build(shape.records, shape.recordCount, nullptr, nullptr, m_paths);
}

Ref<FlashCharacterInstance> FlashShape::createInstance(ActionContext* context, FlashCharacterInstance* parent)
{
	return Ref<FlashCharacterInstance>(new FlashShapeInstance(context, parent, this));
}

}
