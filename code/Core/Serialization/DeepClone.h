#pragma once

#include <cstdint>
#include <vector>

#include "Core/Serialization/ISerializable.h"

namespace korvane
{

/*! Hands out independent copies of an object graph as it was when the clone was made: the
 * graph is kept in its binary form and read back on every request.
 */
class DeepClone : public Object
{
	KORVANE_RTTI_CLASS;

public:
	explicit DeepClone(ISerializable* source);

	//! A new copy, or empty when the graph cannot be read back (the serializer logs why).
	Ref<ISerializable> create();

	template <typename T>
	Ref<T> create()
	{
		return checkedCast<T>(create());
	}

private:
	std::vector<uint8_t> m_buffer;
};

}
