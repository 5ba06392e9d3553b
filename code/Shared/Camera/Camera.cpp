/*
 * Registers the run-time type that camera type tests rely on.
 */
#include "Shared/Camera/Camera.h"

namespace game
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"game.Camera", Camera, korvane::Object)

}
