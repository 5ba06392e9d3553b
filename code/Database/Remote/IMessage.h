#pragma once

#include <cstdint>
#include "Core/Serialization/ISerializable.h"

namespace korvane::db
{

/*! Base of the remote database's messages. Each message travels as the one root object of a
 * binary form of its own; replies pair with requests by order alone.
 */
class IMessage : public ISerializable
{
	KORVANE_RTTI_CLASS;
};

//! Stream data travels in blocks of at most this many bytes.
constexpr int32_t StreamBlockSize = 2048;

}
