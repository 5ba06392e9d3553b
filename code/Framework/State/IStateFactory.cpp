/*
 * Defines the base type record for makers of the first state.
 */
#include "Framework/State/IStateFactory.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IStateFactory", IStateFactory, korvane::Object)

}
