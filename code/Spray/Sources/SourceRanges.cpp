/*
 * Serializes the value ranges shared by the source kinds and draws from them the particle
 * attributes that do not depend on a source's shape.
 */
#include <cmath>
#include "Core/Serialization/ISerializer.h"
#include "Core/Serialization/RangeMember.h"
#include "Spray/Sources/SourceRanges.h"

namespace korvane::spray
{

bool SourceRanges::serialize(ISerializer& serializer)
{
	return serializer >> RangeMember(L"velocity", velocity.min, velocity.max) &&
		serializer >> RangeMember(L"orientation", orientation.min, orientation.max) &&
		serializer >> RangeMember(L"angularVelocity", angularVelocity.min, angularVelocity.max) &&
		serializer >> RangeMember(L"age", age.min, age.max) &&
		serializer >> RangeMember(L"mass", mass.min, mass.max) &&
		serializer >> RangeMember(L"size", size.min, size.max);
}

void SourceRanges::drawAttributes(Random& random, Point& point) const
{
	point.orientation = orientation.draw(random);
	point.angularVelocity = angularVelocity.draw(random);
	// A source that wants another colour has to set it after this call.
	point.color = Vector4(1.0f, 1.0f, 1.0f, 1.0f);
	point.age = 0.0f;
	point.maxAge = age.draw(random);
	// Kept in a local because it is tested and then divided by; a second draw would give another
	// value. A mass of 4 gives an inverse mass of 0.25.
	const float drawnMass = mass.draw(random);
	point.inverseMass = (std::isfinite(drawnMass) && drawnMass != 0.0f) ? 1.0f / drawnMass : 1.0f;
	point.size = size.draw(random);
	point.random = random.nextFloat();
}

}
