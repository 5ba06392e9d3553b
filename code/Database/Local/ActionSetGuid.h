#pragma once

#include "Core/Guid.h"
#include "Core/Io/Path.h"
#include "Database/Local/Action.h"

namespace korvane::db
{

/*! Writes the instance's GUID into its meta file; as a creation, writes a new meta file. A
 * creation over an existing meta file (a replacement) has the store keep the old one, so that a
 * failed commit brings it back.
 */
class ActionSetGuid : public Action
{
	KORVANE_RTTI_CLASS;

public:
	ActionSetGuid(const Path& instancePath, const Guid& newGuid, bool create);

	bool execute(Context* context) override;

private:
	Path m_instancePath;
	Guid m_newGuid;
	bool m_create;
};

}
