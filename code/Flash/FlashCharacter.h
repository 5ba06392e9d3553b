#pragma once

#include <cstdint>
#include "Core/Object.h"
#include "Core/Rtti/TypeInfo.h"
#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

class ActionContext;
class FlashCharacterInstance;

//! An entry of a movie's character dictionary: shapes, texts, buttons, sprites and the like.
class FlashCharacter : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	explicit FlashCharacter(uint16_t id);

	uint16_t getId() const { return m_id; }

	/*! A new instance of this character in the context, below the parent (null for a root), for
	 * a display list. Null when the character cannot be placed: kinds whose instances are not
	 * built here (the base answers null) or a sprite beyond the instance limits.
	 */
	virtual Ref<FlashCharacterInstance> createInstance(ActionContext* context, FlashCharacterInstance* parent);

protected:
	/*! Whether an instance of this character may be made at that nesting depth (levels below the
	 * root where it will live) within the bounds of FlashSprite (nesting depth, instances per
	 * context). A refusal writes a warning line naming the kind ("sprite", "button") and the id,
	 * once per movie and bound.
	 */
	bool admitInstance(ActionContext* context, int32_t nestingDepth, const wchar_t* kind) const;

private:
	uint16_t m_id;
};

}
