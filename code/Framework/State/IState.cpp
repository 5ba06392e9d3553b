/*
 * Defines the base type record for the game's stages.
 */
#include "Framework/State/IState.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IState", IState, korvane::Object)

}
