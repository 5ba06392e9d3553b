#pragma once

#include "Core/Serialization/CompositeMember.h"

namespace korvane
{

//! A float range stored as "min" (the lower value) and "max" (the upper value).
class RangeMember : public CompositeMember
{
public:
	RangeMember(const wchar_t* name, float& lower, float& upper);

	bool serialize(ISerializer& serializer) const override;

private:
	float* m_lower;
	float* m_upper;
};

}
