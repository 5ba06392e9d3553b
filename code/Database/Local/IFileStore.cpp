/*
 * Registers the run-time type of the abstract store, nothing more.
 */
#include "Database/Local/IFileStore.h"

namespace korvane::db
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"korvane.db.IFileStore", IFileStore, Object)

}
