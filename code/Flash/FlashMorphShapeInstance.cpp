/*
 * Places a morph shape under a parent and reports its bounds, taken from the shared shape and
 * mapped through the instance's own transform.
 */
#include "Flash/FlashMorphShapeInstance.h"

#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashMorphShape.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashMorphShapeInstance", FlashMorphShapeInstance, FlashCharacterInstance)

FlashMorphShapeInstance::FlashMorphShapeInstance(ActionContext* context, FlashCharacterInstance* parent, FlashMorphShape* morphShape)
:	FlashCharacterInstance(context, AsObject::getInstance(), parent)
,	m_morphShape(morphShape)
{
}

FlashMorphShapeInstance::~FlashMorphShapeInstance() = default;

SwfRect FlashMorphShapeInstance::getBounds() const
{
	// Without a shape, a default rectangle is mapped instead.
	return mapBounds(getTransform(), m_morphShape ? m_morphShape->getShapeBounds() : SwfRect());
}

}
