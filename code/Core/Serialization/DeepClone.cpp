#include "Core/Serialization/DeepClone.h"

#include "Core/Io/DynamicMemoryStream.h"
#include "Core/Serialization/BinarySerializer.h"

namespace korvane
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.DeepClone", DeepClone, Object)

DeepClone::DeepClone(ISerializable* source)
{
	m_buffer.reserve(4096);
	// A failed write leaves a partial graph, which create then fails to read.
	DynamicMemoryStream stream(&m_buffer, false, true);
	BinarySerializer(&stream).writeObject(source);
}

Ref<ISerializable> DeepClone::create()
{
	DynamicMemoryStream stream(&m_buffer, true, false);
	return BinarySerializer(&stream).readObject();
}

}
