#pragma once

#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::net
{

//! Base of the socket address classes.
class SocketAddress : public Object
{
	KORVANE_RTTI_CLASS;
};

}
