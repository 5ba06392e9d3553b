#pragma once

#include <cstdint>

#include "Core/Serialization/ISerializable.h"

namespace korvane
{

/*! A 32-bit checksum of an object graph's binary form (see Adler32), so that two states of a
 * graph can be compared without keeping a copy. Taken once, at construction.
 */
class DeepHash : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Null hashes to 0. A graph that fails to write part way is hashed over what was written.
	explicit DeepHash(ISerializable* object);

	uint32_t get() const { return m_hash; }

	bool operator==(const DeepHash& other) const { return m_hash == other.m_hash; }

	bool operator!=(const DeepHash& other) const { return m_hash != other.m_hash; }

private:
	uint32_t m_hash = 0;
};

}
