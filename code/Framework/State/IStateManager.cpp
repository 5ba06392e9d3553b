/*
 * Implements the runtime type record for the abstract state manager.
 */
#include "Framework/State/IStateManager.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IStateManager", IStateManager, korvane::Object)

}
