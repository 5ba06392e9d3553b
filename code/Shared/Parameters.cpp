/*
 * Defines the runtime type only; the class's methods are inline.
 */
#include "Shared/Parameters.h"

namespace game
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.Parameters", Parameters, korvane::Object)

}
