#pragma once

#include "Core/Io/Path.h"
#include "Database/Local/Action.h"

namespace korvane::db
{

//! Removes the instance's data files, object file and meta file, in that order, through the store.
class ActionRemove : public Action
{
	KORVANE_RTTI_CLASS;

public:
	explicit ActionRemove(const Path& instancePath);

	bool execute(Context* context) override;

	const Path& getInstancePath() const { return m_instancePath; }

private:
	Path m_instancePath;
};

}
