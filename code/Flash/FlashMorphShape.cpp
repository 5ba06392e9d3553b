/*
 * Turns the start shape's records into paths and styles through ShapeBuilder and places instances
 * of the result.
 */
#include "Flash/FlashMorphShape.h"
#include "Flash/FlashMorphShapeInstance.h"

#include "Flash/ShapeBuilder.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashMorphShape", FlashMorphShape, FlashCharacter)

FlashMorphShape::FlashMorphShape(uint16_t id)
:	FlashCharacter(id)
{
}

bool FlashMorphShape::create(const SwfRect& shapeBounds, const SwfStyles& styles, const SwfShapeRecord* records, uint32_t recordCount)
{
	// The bounds are stored only after the build succeeds, so a failed create leaves them
	// unchanged.
	if (!ShapeBuilder::buildStyled(styles, records, recordCount, m_fillStyles, m_lineStyles, m_paths))
		return false;
	m_shapeBounds = shapeBounds;
	return true;
}

Ref<FlashCharacterInstance> FlashMorphShape::createInstance(ActionContext* context, FlashCharacterInstance* parent)
{
	// The instance holds a Ref to this shape, which keeps it alive while placed.
	return Ref<FlashCharacterInstance>(new FlashMorphShapeInstance(context, parent, this));
}

}
