/*
 * Defines the base type record that the framework's notifications derive from.
 */
#include "Framework/State/IAction.h"

namespace palisar
{

KORVANE_IMPLEMENT_RTTI_CLASS(L"palisar.IAction", IAction, korvane::Object)

}
