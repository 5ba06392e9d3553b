/*
 * Makes the held instance known to reference tracking: visitOtherReferences reports it and
 * dropReferences releases it, each after the base class has done its part. From then on
 * getCharacterInstance answers null.
 */
#include "Flash/Action/Classes/Transform.h"

#include "Flash/Action/Classes/As_flash_geom_Transform.h"
#include "Flash/FlashCharacterInstance.h"

namespace korvane::flash
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.flash.Transform", Transform, ActionObject)

Transform::Transform(FlashCharacterInstance* instance)
:	ActionObject(As_flash_geom_Transform::getInstance())
,	m_instance(instance)
{
}

Transform::~Transform() = default;

void Transform::visitOtherReferences(const ReferenceVisitor& visitor) const
{
	ActionObject::visitOtherReferences(visitor);
	visitHeld(visitor, { m_instance.ptr() });
}

void Transform::dropReferences()
{
	ActionObject::dropReferences();
	m_instance = nullptr;
}

}
