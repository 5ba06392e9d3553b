#pragma once

#include <cstdint>

#include "Core/Io/IStream.h"

namespace korvane
{

//! Copies one stream into another in 4096-byte pieces.
class StreamCopy
{
public:
	StreamCopy(IStream* target, IStream* source);

	/*! Copies up to `count` bytes, fewer when the source ends first (2147483647: until it ends).
	 * False when a stream is missing or of the wrong direction, a read fails or a write falls short;
	 * what was written until then stays written.
	 */
	bool execute(int32_t count);

private:
	Ref<IStream> m_target;
	Ref<IStream> m_source;
};

}
