/*
 * Emits one particle per point of a bound point set, taking position, direction and colour from
 * the point and the remaining attributes from the ranges; bind has to resolve the set before emit
 * can produce anything.
 */
#include "Core/Serialization/ISerializer.h"
#include "Resource/IResourceManager.h"
#include "Resource/Member.h"
#include "Spray/EmitterInstance.h"
#include "Spray/Sources/PointSetSource.h"

namespace korvane::spray
{

KORVANE_IMPLEMENT_RTTI_FACTORY_CLASS(L"korvane.spray.PointSetSource", 0, PointSetSource, Source)

bool PointSetSource::serialize(ISerializer& serializer)
{
	if (!Source::serialize(serializer))
		return false;
	return serializer >> resource::Member<PointSet>(L"pointSet", m_pointSet) &&
		m_ranges.serialize(serializer) &&
		serializer >> Member<Vector4>(L"offset", m_offset);
}

bool PointSetSource::bind(resource::IResourceManager* resourceManager)
{
	// The checks run left to right, so a null manager returns false before it is used.
	return resourceManager && resourceManager->bind(m_pointSet) && m_pointSet.validate();
}

void PointSetSource::emit(EmitterUpdateContext& context, const Transform& transform, uint32_t, EmitterInstance* emitterInstance) const
{
	// A copy validates without touching the shared description.
	resource::ResourceRef<PointSet> pointSet = m_pointSet;
	if (!pointSet.validate())
		return;

	Random& random = context.random;
	for (const PointSet::Point& setPoint : pointSet.get()->getPoints())
	{
		Point point;
		// The offset is added before the transform, so it turns and moves with the emitter.
		point.position = transform * (setPoint.position + m_offset).asPoint();
		const float speed = m_ranges.drawSpeed(random);
		point.velocity = transform * setPoint.normal.asDirection() * SimdScalar(speed);
		m_ranges.drawAttributes(random, point);
		// Must follow drawAttributes, which sets the colour to white.
		point.color = setPoint.color;
		emitterInstance->addPoint(point);
	}
}

}
