#pragma once

#include "Resource/ResourceRef.h"
#include "Spray/PointSet.h"
#include "Spray/Source.h"
#include "Spray/Sources/SourceRanges.h"

namespace korvane::spray
{

//! One particle per point of a point set, whatever the count asked for, coloured as the point.
class PointSetSource : public Source
{
	KORVANE_RTTI_CLASS;

public:
	bool serialize(ISerializer& serializer) override;

	//! Binds the point set; false when it cannot be had.
	bool bind(resource::IResourceManager* resourceManager) override;

	//! Nothing while the point set does not validate.
	void emit(EmitterUpdateContext& context, const Transform& transform, uint32_t count, EmitterInstance* emitterInstance) const override;

	SourceRanges& ranges() { return m_ranges; }

	void setPointSet(const Guid& pointSet) { m_pointSet = pointSet; }

	void setPointSet(const resource::ResourceRef<PointSet>& pointSet) { m_pointSet = pointSet; }

	void setOffset(const Vector4& offset) { m_offset = offset; }

private:
	resource::ResourceRef<PointSet> m_pointSet;
	SourceRanges m_ranges;
	Vector4 m_offset = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
};

}
