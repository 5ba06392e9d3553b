#pragma once

#include <string>
#include "Core/Io/Path.h"
#include "Database/Local/Action.h"

namespace korvane::db
{

/*! Renames the instance's files: copies meta, object and data files to the new name, then
 * removes the old ones through the store. Succeeds only when every old file was removed; undo
 * restores the old files and deletes the copies.
 */
class ActionSetName : public Action
{
	KORVANE_RTTI_CLASS;

public:
	ActionSetName(const Path& instancePath, const std::wstring& newName);

	bool execute(Context* context) override;

private:
	Path m_oldInstancePath;
	Path m_newInstancePath;
};

}
