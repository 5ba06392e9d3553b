/*
 * Implements the runtime type record for the action, which carries no data.
 */
#include "Framework/State/ReconfiguredAction.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.ReconfiguredAction", ReconfiguredAction, IAction)

}
