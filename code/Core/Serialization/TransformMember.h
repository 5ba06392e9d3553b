#pragma once

#include "Core/Serialization/CompositeMember.h"

namespace korvane
{

class Transform;

//! A transform stored as "translation" (four-component vector) then "rotation" (quaternion).
class TransformMember : public CompositeMember
{
public:
	TransformMember(const wchar_t* name, Transform& value);

	bool serialize(ISerializer& serializer) const override;

private:
	Transform* m_value;
};

}
