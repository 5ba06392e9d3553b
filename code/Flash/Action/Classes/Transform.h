#pragma once

#include "Flash/Action/ActionObject.h"

namespace korvane::flash
{

class FlashCharacterInstance;

/*! A script transform (flash.geom.Transform) bound to one placed instance, which it holds: what
 * it reads and writes stays valid however long a script keeps it, also after the instance left
 * its display list (writes then change an instance that is no longer drawn).
 */
class Transform : public ActionObject
{
	KORVANE_RTTI_CLASS;

public:
	explicit Transform(FlashCharacterInstance* instance);

	~Transform() override;

	FlashCharacterInstance* getCharacterInstance() const { return m_instance; }

	//! The instance.
	void visitOtherReferences(const ReferenceVisitor& visitor) const override;

	//! Found among garbage, it lets go of its instance too: reading or writing it then does nothing.
	void dropReferences() override;

private:
	Ref<FlashCharacterInstance> m_instance;
};

}
