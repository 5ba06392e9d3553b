#pragma once

#include <cstdint>
#include <memory>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"

namespace korvane::flash
{

/*! One block of action byte code as a movie stores it (frame actions, init actions, clip-event
 * or button scripts), up to and including its end action. Frames, script functions and constant
 * pools point into the bytes; those that a script may keep hold the block (as their code owner),
 * so it lives as long as the movie or the longest-lived of them.
 */
class ActionScript : public Object
{
	KORVANE_RTTI_CLASS;

public:
	//! Room for size bytes, zero-filled, for the reader to fill through getCode.
	explicit ActionScript(uint32_t size);

	uint8_t* getCode() { return m_code.get(); }
	const uint8_t* getCode() const { return m_code.get(); }

	uint32_t getSize() const { return m_code ? m_size : 0; }

private:
	std::unique_ptr<uint8_t[]> m_code;
	uint32_t m_size;
};

}
