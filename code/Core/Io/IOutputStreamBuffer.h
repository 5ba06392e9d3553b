#pragma once

#include <cstdint>

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane
{

//! Where an OutputStream's characters go.
class IOutputStreamBuffer : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! \return count when every character was taken, -1 on failure.
	virtual int32_t write(const wchar_t* characters, int32_t count) = 0;
};

}
