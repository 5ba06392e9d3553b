#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

class ISerializer;

/*! An object that can be stored and read back. One serialize visits the members in a fixed
 * order for both directions; the serializer decides whether they are written or filled.
 */
class ISerializable : public Object
{
	KORVANE_RTTI_CLASS;

public:
	/*! Call the base class's serialize first and stop when it fails; then pass the own members.
	 * Members added in a later version are passed only when serializer.getVersion() says the
	 * data has them.
	 */
	virtual bool serialize(ISerializer& serializer) = 0;
};

}
