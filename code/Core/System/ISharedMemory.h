#pragma once

#include "Core/Io/IStream.h"
#include "Core/Object.h"
#include "Core/Ref.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

/*! A named block of memory shared by every process of the machine. Readers and writers exclude
 * one another: several read streams may be open at once, a write stream only alone. Close
 * streams promptly: the other side waits until they are closed, and gives up (null) after a
 * while.
 */
class ISharedMemory : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! A read-only stream over the data last written; null without a block.
	virtual Ref<IStream> read() = 0;

	//! A write-only stream that replaces the data when it is closed; null without a block.
	virtual Ref<IStream> write() = 0;
};

}
