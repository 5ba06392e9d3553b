#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

//! An entry of a movie's character dictionary: shapes, texts, buttons, sprites and the like.
class FlashCharacter : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	explicit FlashCharacter(uint16_t id);

	uint16_t getId() const { return m_id; }

private:
	uint16_t m_id;
};

}
