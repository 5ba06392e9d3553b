/*
 * Ties a placed instance to its shape and answers the shape's bounds as seen through the
 * instance's own transform.
 */
#include "Flash/FlashShapeInstance.h"

#include "Flash/Action/Classes/AsObject.h"
#include "Flash/FlashShape.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.FlashShapeInstance", FlashShapeInstance, FlashCharacterInstance)

FlashShapeInstance::FlashShapeInstance(ActionContext* context, FlashCharacterInstance* parent, FlashShape* shape)
:	FlashCharacterInstance(context, AsObject::getInstance(), parent)
,	m_shape(shape)
{
}

FlashShapeInstance::~FlashShapeInstance() = default;

SwfRect FlashShapeInstance::getBounds() const
{
	// Without a shape, a default SwfRect is mapped instead.
	return mapBounds(getTransform(), m_shape ? m_shape->getShapeBounds() : SwfRect());
}

}
